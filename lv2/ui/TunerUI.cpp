/*
 * Puts the tuner panel in a window under the LV2 host's and carries messages between panel, host
 * and plug-in. open() builds link, panel and window in that order, then asks the plug-in for
 * capture blocks and for its scale. Floats come in through portEvent, which passes parameter
 * values to the link; atoms come through atomEvent, which tries each as a patch message and then
 * as a capture chunk. Lock values wait in members until idle() has run the loop once. The
 * destructor withdraws the capture request before it takes window and panel down.
 */
#include "TunerUI.h"

#include <lv2/atom/forge.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>
#include <exception>
#include <unistd.h>

#include "HostError.h"
#include "OutputRanges.h"
#include "PanelReading.h"
#include "PianoKeys.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"
#include "core/ScalaScale.h"
#include "appkit/ClassRegistry.h"
#include "core/NoteLock.h"
#include "core/NumericCast.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "link/TunerLinkViewFactory.h"

namespace lumo::lv2 {
namespace {

// The component bundle the panel bundle comes from, as the UI's bundle carries it.
constexpr const char* kComponentName = "LumoStrobeTunerAU.component";
// Ports 0 to 3 go to the link; portEvent reads other traffic from 4 up as a sign that the plug-in
// runs.
constexpr uint32_t kParameterPorts = 4;
static_assert(kPortReference == 0 && kPortTranspose == kParameterPorts - 1);

// The panel bundle inside the component, where the unit's property 31 points.
host::PanelLocation loadComponentsPanel(const std::string& componentPath) {
    NSBundle* component = NSBundle::bundleWithPath(componentPath);
    if (component == nullptr) throw host::HostError(componentPath + ": the component bundle is missing");
    const std::string panelPath = component->pathForResource(kTunerUnitPanelResource, "bundle");
    if (panelPath.empty()) throw host::HostError(componentPath + ": the component bundle has no panel");
    // The panel's code is linked into this shared object, not loaded from the
    // bundle: the bundle gives its resources.
    NSBundle* panel = NSBundle::bundleWithPath(panelPath);
    if (panel == nullptr || !NSBundle::setBundleForCodeAt(reinterpret_cast<const void*>(&loadComponentsPanel), panel))
        throw host::HostError(panelPath + ": the panel bundle is missing or has no Info.plist");
    return host::PanelLocation{panelPath, kTunerUnitPanelFactoryClass};
}

// A plug-in that runs but has sent no block for this long is asked again.
constexpr double kAskAgainSeconds = 1.0;

// A number for one UI's requests that another UI of the same plug-in, in
// this process or another, is unlikely to take: the process, the instance's
// address and the moment, mixed.
uint64_t listenerNumber(const void* instance) {
    // The low 16 bits of the process number land in the top bits: process 70000 keeps 4464 there.
    // The steps below spread them.
    uint64_t x = uint64_t(::getpid()) << 48 ^ uint64_t(reinterpret_cast<uintptr_t>(instance)) ^
                 uint64_t(Clock::monotonic() * 1e9);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x != 0 ? x : 1;
}

}  // namespace

// The offer is copied but the map behind its pointer is not, and writePatch uses it later, so the
// map must outlive this object. Without one, requests and atoms are dropped.
TunerUI::TunerUI(const HostOffer& host) : mHost(host), mListener(listenerNumber(this)) {
    if (host.map != nullptr) {
        mCaptureUrids = CaptureUrids(*host.map);
        mPatchUrids = PatchUrids(*host.map);
        mMapped = true;
    }
}

// A failure returns null and destroys the half-built object, so the destructor must cope with a
// missing panel or window. Requests to the plug-in wait until both exist.
std::unique_ptr<TunerUI> TunerUI::open(const std::string& bundlePath, const HostOffer& host, std::string* error) {
    std::unique_ptr<TunerUI> ui(new TunerUI(host));
    try {
        auto link = std::make_unique<PortTunerLink>(host.write, host.controller, host.sampleRate);
        ui->mLink = link.get();
        // The lambda holds link by reference and moves it out, so the panel host must call it
        // before its constructor returns. mLink was taken beforehand for the same reason.
        ui->mPanel = std::make_unique<host::PanelHost>(
            loadComponentsPanel(bundlePath + "/" + kComponentName), [&link](NSObject* factory) -> NSView* {
                auto* linkFactory = dynamic_cast<TunerLinkViewFactory*>(factory);
                return linkFactory != nullptr ? linkFactory->uiViewForLink(std::move(link)) : nullptr;
            });
        // The panel made no view: the link went with the factory's refusal.
        if (link) ui->mLink = nullptr;
        // A musician's panel in a DAW: precise, tenths, sensitivity, idle
        // state, the strobe at display rate.
        ui->choose("setDisplay:", make<NSString>("musician").get());
        // The values the binding sent out come back to the panel.
        NSRunLoop::mainRunLoop()->runUntilIdle(NSDefaultRunLoopMode);
        ScreenWindowOptions options;
        options.parentWindow = host.parentWindow;
        ui->mWindow = ScreenWindow::open(ui->mPanel->window(), options, error);
        if (!ui->mWindow) return nullptr;
        // The handler keeps a bare pointer to the window's owner; the destructor closes the window
        // before the members the handler uses go.
        TunerUI* self = ui.get();
        ui->mWindow->setKeyHandler([self](const std::string& key) { return self->pianoKey(key); });
        if (host.resize != nullptr) {
            const NSSize size = ui->mPanel->window()->contentSize();
            host.resize->ui_resize(host.resize->handle, int(size.width), int(size.height));
        }
    } catch (const std::exception& e) {
        *error = e.what();
        return nullptr;
    }
    ui->askForCapture(true);
    ui->writePatch(false, 0, "");
    if (ui->mLink != nullptr) {
        // Installed after the opening, so a drop during the panel's setup writes nothing. The
        // empty path tells the plug-in of the drop.
        TunerUI* self = ui.get();
        ui->mLink->onScaleDropped([self] { self->writePatch(true, self->mPatchUrids.scaleFile, ""); });
    }
    return ui;
}

void TunerUI::askForCapture(bool on) {
    if (!mMapped || mHost.write == nullptr) return;
    const CaptureRequest request = captureRequest(mCaptureUrids, on, mListener);
    mHost.write(mHost.controller, kPortControl, uint32_t(sizeof(LV2_Atom) + request.atom.size),
                mCaptureUrids.eventTransfer, &request);
    mLastAsked = Clock::monotonic();
}

void TunerUI::atomEvent(uint32_t port, const LV2_Atom* atom, uint32_t size) {
    // The header must fit before atom->size may be read, and then the subtraction cannot wrap.
    // With 24 bytes received and an 8-byte header, a body of up to 16 passes.
    if (!mMapped || port != kPortNotify || size < sizeof(LV2_Atom) || size - sizeof(LV2_Atom) < atom->size) return;
    if (readPatch(atom)) return;
    CaptureChunk chunk;
    const ChunkRead read = readCaptureChunk(atom, mCaptureUrids, &chunk);
    if (read == ChunkRead::Refused && mRefusedChunks++ == 0)
        mHost.log.warning("dropped a capture chunk from the plug-in that does not hold together");
    if (read != ChunkRead::Read) return;
    // Noted for each readable chunk, not just for a complete block, so a block in progress also
    // holds off a new request.
    mLastChunk = Clock::monotonic();
    if (mAssembly.add(chunk) && mLink != nullptr) {
        // The rate goes first, since the panel reads this block at it.
        mLink->setSampleRate(chunk.rateHz);
        mLink->captureBlockArrived(mAssembly.block().data(), uint32_t(mAssembly.block().size()));
    }
}

TunerUI::~TunerUI() {
    if (mRefusedChunks > 0)
        mHost.log.warning("dropped " + std::to_string(mRefusedChunks) + " capture chunks that did not hold together");
    if (mPanel) askForCapture(false);
    // The window was opened on the panel's window and its key handler reads the panel, so it
    // closes before the panel goes.
    mWindow.reset();
    // The panel goes, and its link with it.
    mLink = nullptr;
    mPanel.reset();
    NSRunLoop::mainRunLoop()->runUntilIdle(NSDefaultRunLoopMode);
}

// A patch:Get (set false) or a patch:Set of a file parameter to `path`.
void TunerUI::writePatch(bool set, uint32_t property, const std::string& path) {
    if (!mMapped || mHost.write == nullptr) return;
    // Words of 8 bytes give the atom its alignment. A Set needs 56 bytes besides the path, which
    // is padded with its terminator to a multiple of 8: 20 characters take 24, so 80 bytes in a
    // buffer of 144.
    std::vector<uint64_t> buffer(16 + path.size() / 8);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(mHost.map));
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, set ? mPatchUrids.set : mPatchUrids.get);
    if (set) {
        lv2_atom_forge_key(&forge, mPatchUrids.property);
        lv2_atom_forge_urid(&forge, property);
        lv2_atom_forge_key(&forge, mPatchUrids.value);
        lv2_atom_forge_path(&forge, path.c_str(), uint32_t(path.size()));
    }
    lv2_atom_forge_pop(&forge, &frame);
    const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer.data());
    mHost.write(mHost.controller, kPortControl, uint32_t(sizeof(LV2_Atom) + atom->size), mCaptureUrids.eventTransfer,
                atom);
}

// A patch:Set the plug-in told: a file's path or text. False for anything else.
bool TunerUI::readPatch(const LV2_Atom* atom) {
    // False lets atomEvent try the atom as a capture chunk; true, even for a Set without a value,
    // ends its handling there.
    if (!mCaptureUrids.isObject(atom->type) || atom->size < sizeof(LV2_Atom_Object_Body)) return false;
    const auto* body = reinterpret_cast<const uint8_t*>(atom + 1);
    LV2_Atom_Object_Body object;
    std::memcpy(&object, body, sizeof object);
    if (object.otype != mPatchUrids.set) return false;
    const LV2_URID property = patchProperty(body, atom->size, mPatchUrids);
    const PropertyValue value = findProperty(body, atom->size, mPatchUrids.value);
    if (!value.found) return true;
    // strnlen stops at the terminator or at value.size, whichever comes first, so an unterminated
    // text is not read past its end.
    const std::string text(reinterpret_cast<const char*>(body + value.offset),
                           strnlen(reinterpret_cast<const char*>(body + value.offset), value.size));
    std::string* into = property == mPatchUrids.scaleFile      ? &mScalePath
                        : property == mPatchUrids.scaleMapFile ? &mMapPath
                        : property == mPatchUrids.scaleText    ? &mScaleText
                        : property == mPatchUrids.scaleMapText ? &mMapText
                                                               : nullptr;
    if (into == nullptr || *into == text) return true;
    *into = text;
    // The texts come after the paths: the panel takes the scale with its map.
    if (property == mPatchUrids.scaleText || property == mPatchUrids.scaleMapText) showScale();
    return true;
}

// Without a scale text the dictionary goes out empty, and a map that is held is left out too.
void TunerUI::showScale() {
    Ref<NSDictionary> d = NSDictionary::dictionary();
    if (!mScaleText.empty()) {
        d->setObject(make<NSString>(mScaleText).get(), "scale");
        d->setObject(make<NSString>(mScalePath.empty() ? "scale" : mScalePath).get(), "scaleFile");
        // Named as the user's scales are, by the file's name; a session
        // read elsewhere knows the text alone, and its description.
        std::string title = std::filesystem::path(mScalePath).stem().string();
        // A path such as "/scales/just.scl" has already given "just". Otherwise the text's
        // description serves, and a text that does not parse leaves the title to the fallback
        // below.
        if (title.empty()) {
            try {
                title = core::parseScale(mScaleText, "scale").description;
            } catch (const core::ScalaError&) {
            }
        }
        d->setObject(make<NSString>(title.empty() ? "Scala scale" : title).get(), "title");
        if (!mMapText.empty()) {
            d->setObject(make<NSString>(mMapText).get(), "map");
            d->setObject(make<NSString>(mMapPath.empty() ? "map" : mMapPath).get(), "mapFile");
        }
    }
    choose("setScale:", d.get());
}

void TunerUI::choose(const char* selector, NSObject* value) {
    if (mPanel && mPanel->panelView() != nullptr) ClassRegistry::sendAction(selector, mPanel->panelView(), value);
}

void TunerUI::writeControl(uint32_t port, float value) {
    if (mHost.write != nullptr) mHost.write(mHost.controller, port, sizeof value, 0, &value);
}

void TunerUI::showLock() {
    // The lock is held as a sounding note, and the player's note lies the transposition below it:
    // concert number 10 with a transposition of 2 is named as 8. Unlocked sends an empty name.
    const int32_t concert = mLockMidi - kMidiNoteOffset;
    const int32_t transpose = mLink != nullptr ? core::truncToInt32(mLink->portValue(kPortTranspose)) : 0;
    const bool locked = mLockMidi >= kLowestLockedMidiNote;
    choose("setLock:", make<NSString>(locked ? core::noteName(concert - transpose) : std::string()).get());
    choose("setPartial:", make<NSString>(std::to_string(mPartial)).get());
}

bool TunerUI::pianoKey(const std::string& key) {
    if (!mPanel) return false;
    const std::optional<host::PanelAction> action = host::pianoKeyAction(key, host::PanelReader(*mPanel).read(0, false));
    if (!action) return false;
    if (action->selector == "setPartial:") {
        mPartial = std::stoi(action->value);
        writeControl(kPortPartial, float(mPartial));
    } else {
        const std::optional<int32_t> written = core::parseNoteName(action->value);
        core::TunerSettings settings;
        settings.transpose = mLink != nullptr ? core::truncToInt32(mLink->portValue(kPortTranspose)) : 0;
        // The key gives the note as the player reads it, so it becomes a concert note for the
        // port, the reverse of showLock. A value that names no note unlocks.
        mLockMidi = written ? core::concertNote(*written, settings) + kMidiNoteOffset : int32_t(kUnlocked);
        writeControl(kPortLock, float(mLockMidi));
    }
    showLock();
    return true;
}

void TunerUI::portEvent(uint32_t port, float value) {
    if (port == kPortSensitivity) {
        choose("setSensitivity:", NSNumber::numberWithDouble(value).get());
        return;
    }
    if (port == kPortLock || port == kPortPartial) {
        const PortRange range = pianoInputRange(Port(port));
        // clamp would let a NaN through, so that becomes 0 first. Clamping before the conversion
        // brings infinities into the port's range.
        const int32_t v = std::isnan(value) ? 0 : core::truncToInt32(std::clamp(value, range.minimum, range.maximum));
        (port == kPortLock ? mLockMidi : mPartial) = v;
        // After the link has given the panel the transposition sent with it.
        mLockPending = true;
        return;
    }
    if (port >= kParameterPorts) {
        const double now = Clock::monotonic();
        // The later of the two times counts: a chunk at 10.0 s and a request at 12.5 s put the
        // next request after 13.5 s.
        if (now - std::max(mLastChunk, mLastAsked) > kAskAgainSeconds) askForCapture(true);
        return;
    }
    if (mLink != nullptr) mLink->portEvent(port, value);
}

int TunerUI::idle() {
    if (mClosed) return 1;
    // This pass delivers changed port values to the panel, the transposition among them, so it has
    // to come before showLock.
    NSRunLoop::mainRunLoop()->runOnce(NSDefaultRunLoopMode);
    if (mLockPending) {
        mLockPending = false;
        showLock();
    }
    mWindow->processEvents();
    std::string why;
    if (mWindow->lost(&why)) mClosed = true;
    return mClosed ? 1 : 0;
}

}  // namespace lumo::lv2
