// The property-list reader on arbitrary bytes, as text and as a file's bytes.
// Whatever parses must write out and read back to the same text.
#include "FuzzCheck.h"
#include "foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void checkRoundTrip(const NSObject* root) {
    const std::string first = PropertyList::write(root);
    PropertyListError error;
    Ref<NSObject> again = PropertyList::parse(first, &error);
    if (!again) std::fprintf(stderr, "written text does not parse: %zu:%zu %s\n", error.line, error.column,
                             error.message.c_str());
    FUZZ_CHECK(again);
    FUZZ_CHECK(PropertyList::write(again.get()) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PropertyListError error;
    if (Ref<NSObject> root = PropertyList::parse(text, &error)) checkRoundTrip(root.get());
    else FUZZ_CHECK(!error.message.empty());

    PropertyListError bytesError;
    if (Ref<NSObject> root = PropertyList::parseBytes(data, size, &bytesError)) checkRoundTrip(root.get());
    else FUZZ_CHECK(!bytesError.message.empty());
    return 0;
}
