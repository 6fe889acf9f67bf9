-- Ardour with its dummy backend: a track with the tuner, parameters set, the
-- session saved, closed and loaded again. LUMO_SESSION is the folder to use.
local folder = os.getenv("LUMO_SESSION")
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
local session = create_session(folder, "tuner", 48000)
assert(session, "no session")
local track = session:new_audio_track(1, 2, nil, 1, "Tuner", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
local plugin = ARDOUR.LuaAPI.new_plugin(session, "urn:lumo:strobe-tuner#mono", ARDOUR.PluginType.LV2, "")
assert(not plugin:isnil(), "Ardour finds no urn:lumo:strobe-tuner#mono")
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in does not go onto the track")
-- Control ports 0 reference, 1 tuning (12: Werckmeister III), 2 tonic, 3 transpose.
ARDOUR.LuaAPI.set_processor_param(plugin, 0, 415)
ARDOUR.LuaAPI.set_processor_param(plugin, 1, 12)
ARDOUR.LuaAPI.set_processor_param(plugin, 3, -2)
-- Let the engine run the plug-in with these values before the state is taken.
ARDOUR.LuaAPI.usleep(300000)
session:save_state("", false, false, false, false, false)
close_session()

session = load_session(folder, "tuner")
assert(session, "the session does not load")
local restored = session:route_by_name("Tuner"):nth_plugin(0)
assert(not restored:isnil(), "the reloaded track has no plug-in")
print(string.format("restored reference=%g tuning=%g transpose=%g",
    ARDOUR.LuaAPI.get_processor_param(restored, 0, true),
    ARDOUR.LuaAPI.get_processor_param(restored, 1, true),
    ARDOUR.LuaAPI.get_processor_param(restored, 3, true)))
close_session()
