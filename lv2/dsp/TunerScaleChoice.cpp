// The scale chosen inside a host: a file parameter set on the control port,
// read by the worker, told back on the notify port (ScaleParameters.h).
#include <cstddef>
#include <cstring>

#include "TunerPlugin.h"
#include "core/ScalaScale.h"

namespace lumo::lv2 {

const ScaleChoice* TunerPlugin::keep(std::unique_ptr<const ScaleChoice> choice) {
    const std::lock_guard<std::mutex> hold(mChoicesLock);
    mChoices.push_back(std::move(choice));
    return mWorkerChoice = mChoices.back().get();
}

// A path longer than the message holds, or one that comes without the host's
// worker, is not taken: files are never read here.
void TunerPlugin::readPatch(const uint8_t* body, uint32_t size, LV2_URID otype) {
    if (otype == mPatchUrids.get) {
        mTellChoice = true;
        return;
    }
    if (otype != mPatchUrids.set || mWorker == nullptr) return;
    const LV2_URID property = patchProperty(body, size, mPatchUrids);
    if (property != mPatchUrids.scaleFile && property != mPatchUrids.scaleMapFile) return;
    const PropertyValue value = findProperty(body, size, mPatchUrids.value);
    if (!value.found || (value.type != mPatchUrids.atomPath && value.type != mPatchUrids.atomString)) return;
    // The path's bytes up to its terminator.
    const char* text = reinterpret_cast<const char*>(body + value.offset);
    const uint32_t length = uint32_t(strnlen(text, value.size));
    if (length > kLongestPath) return;
    FileMessage message;
    message.job = property == mPatchUrids.scaleFile ? Job::ScaleFile : Job::ScaleMapFile;
    message.length = length;
    std::memcpy(message.path, text, length);
    mWorker->schedule_work(mWorker->handle, uint32_t(offsetof(FileMessage, path) + length), &message);
}

// A file that cannot be read or is malformed is told in the log in one line,
// and the choice stays as it was.
LV2_Worker_Status TunerPlugin::chooseFile(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                          const FileMessage& message) {
    const std::string path(message.path, message.length);
    std::string text;
    if (!path.empty()) {
        std::string error;
        std::optional<std::string> read = readScalaFile(path, &error);
        if (!read) {
            mLog.error(error);
            return LV2_WORKER_SUCCESS;
        }
        text = std::move(*read);
    }
    const ScaleChoice* base = nullptr;
    {
        const std::lock_guard<std::mutex> hold(mChoicesLock);
        base = mWorkerChoice;
    }
    std::unique_ptr<const ScaleChoice> choice;
    try {
        if (message.job == Job::ScaleFile)
            choice = makeScaleChoice(path, std::move(text), path, base->mapPath, base->mapText,
                                     base->mapPath.empty() ? "map" : base->mapPath);
        else
            choice = makeScaleChoice(base->scalePath, base->scaleText,
                                     base->scalePath.empty() ? "scale" : base->scalePath, path, std::move(text), path);
    } catch (const core::ScalaError& e) {
        mLog.error(e.message);
        return LV2_WORKER_SUCCESS;
    }
    const ChoiceResponse response{Job::ScaleFile, keep(std::move(choice))};
    return respond(handle, sizeof response, &response);
}

namespace {

// The bytes a patch:Set of a property to a value of `length` bytes takes in a
// sequence: event and object headers, the property's URID, the value padded.
constexpr uint32_t patchSetBytes(size_t length) { return uint32_t(64 + ((length + 1 + 7) & ~size_t(7))); }

}  // namespace

bool TunerPlugin::tellProperty(LV2_URID property, LV2_URID type, const std::string& value) {
    LV2_Atom_Forge_Frame object;
    const bool told = lv2_atom_forge_frame_time(&mForge, 0) &&
                      lv2_atom_forge_object(&mForge, &object, 0, mPatchUrids.set) &&
                      lv2_atom_forge_key(&mForge, mPatchUrids.property) &&
                      lv2_atom_forge_urid(&mForge, property) && lv2_atom_forge_key(&mForge, mPatchUrids.value) &&
                      lv2_atom_forge_typed_string(&mForge, type, value.c_str(), uint32_t(value.size()));
    if (told) lv2_atom_forge_pop(&mForge, &object);
    return told;
}

// The paths, then the texts for a UI; all of it in one run or, when the notify
// port has no room left, at a later one. Texts larger than the whole port are
// left out.
void TunerPlugin::tellChoice() {
    const ScaleChoice& c = *mChoice.load(std::memory_order_acquire);
    const uint32_t paths = patchSetBytes(c.scalePath.size()) + patchSetBytes(c.mapPath.size());
    const uint32_t texts = patchSetBytes(c.scaleText.size()) + patchSetBytes(c.mapText.size());
    const uint32_t room = mNotifyCapacity > mForge.offset ? mNotifyCapacity - mForge.offset : 0;
    const bool withTexts = uint64_t(paths) + texts + sizeof(LV2_Atom_Sequence) <= mNotifyCapacity;
    if (paths + (withTexts ? texts : 0) > room) return;
    mTellChoice = false;
    tellProperty(mPatchUrids.scaleFile, mPatchUrids.atomPath, c.scalePath);
    tellProperty(mPatchUrids.scaleMapFile, mPatchUrids.atomPath, c.mapPath);
    if (!withTexts) return;
    tellProperty(mPatchUrids.scaleText, mPatchUrids.atomString, c.scaleText);
    tellProperty(mPatchUrids.scaleMapText, mPatchUrids.atomString, c.mapText);
}

}  // namespace lumo::lv2
