/*
 * Turns the exception being handled into an OSStatus by rethrowing it, so it must be called from
 * inside a catch block.
 */
#include "aukit/CAXException.h"
#include <new>

OSStatus StatusFromCurrentException() noexcept {
    try {
        throw;
    } catch (const CAXException& e) {
        return e.GetError();
    } catch (const std::bad_alloc&) {
        return kAudio_MemFullError;
    } catch (int32_t status) {
        return status;
    } catch (int16_t status) {
        return OSStatus(status);
    } catch (...) {
        return kAudio_UnspecifiedError;
    }
}
