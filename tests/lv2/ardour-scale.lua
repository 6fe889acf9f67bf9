-- Ardour with its dummy backend: a track whose sine generator plays into the
-- tuner. LUMO_STEP "choose": a session, the preset with the 19-EDO scale
-- loaded, the reading printed, the session saved. "reload": the session
-- loaded again (from wherever it now lies), the reading printed.
-- LUMO_SESSION is the session's folder, LUMO_HZ the tone.
local folder = os.getenv("LUMO_SESSION")
local step = os.getenv("LUMO_STEP")
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")

-- The tuner's outputs by control index: 5 note, 10 precise_cents, 12 degree.
local function reading(tuner)
  local insert = tuner:to_insert()
  local value = function(i) return ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, true) end
  return string.format("note=%g degree=%g precise_cents=%.2f", value(5), value(12), value(10))
end

if step == "choose" then
  local session = create_session(folder, "tuner", 48000)
  assert(session, "no session")
  local track = session:new_audio_track(1, 2, nil, 1, "Tuner", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  local tone = ARDOUR.LuaAPI.new_luaproc(session, "SinGen")
  assert(not tone:isnil(), "no SinGen")
  assert(track:add_processor_by_index(tone, 0, nil, true) == 0, "the generator does not go onto the track")
  ARDOUR.LuaAPI.set_processor_param(tone, 0, tonumber(os.getenv("LUMO_HZ")))
  local tuner = ARDOUR.LuaAPI.new_plugin(session, "urn:lumo:strobe-tuner#mono", ARDOUR.PluginType.LV2, "")
  assert(not tuner:isnil(), "Ardour finds no urn:lumo:strobe-tuner#mono")
  assert(track:add_processor_by_index(tuner, 1, nil, true) == 0, "the plug-in does not go onto the track")
  local plugin = tuner:to_insert():plugin(0)
  local preset = plugin:preset_by_label("Nineteen")
  assert(preset, "Ardour finds no preset Nineteen")
  assert(plugin:load_preset(preset), "the preset does not load")
  ARDOUR.LuaAPI.usleep(1500000)
  print("chosen " .. reading(tuner))
  session:save_state("", false, false, false, false, false)
  close_session()
else
  local session = load_session(folder, "tuner")
  assert(session, "the session does not load")
  local tuner = session:route_by_name("Tuner"):nth_plugin(1)
  assert(not tuner:isnil(), "the reloaded track has no tuner")
  ARDOUR.LuaAPI.usleep(1500000)
  print("restored " .. reading(tuner))
  close_session()
end
