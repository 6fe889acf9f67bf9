/*
 * Turns a tree of strings, numbers, data, arrays and dictionaries into the text notation that the
 * reader accepts. writeValue recurses through the containers and appends to one shared string,
 * while writeString and writeNumber handle the leaves and dictionary keys. A tree that cannot be
 * expressed raises NSException; write lets it through, and writeFile turns it into a false result
 * with a message.
 */
#include "foundation/PropertyList.h"

#include "Files.h"
#include "PropertyListLimits.h"

#include <cstdio>

namespace {

bool isSafeBare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == ':' || c == '.' || c == '-';
}

void writeString(std::string& out, std::string_view s) {
    // An empty string must be quoted, or nothing at all would be written for it.
    bool bare = !s.empty();
    for (char c : s)
        if (!isSafeBare(c)) {
            bare = false;
            break;
        }
    if (bare) {
        out.append(s);
        return;
    }
    out += '"';
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char buf[8];
                // Four digits every time, because the reader takes up to four: U+0001 followed by
                // '2' is written \U00012 and reads back as those two characters. The six
                // characters and the final NUL fit in buf.
                std::snprintf(buf, sizeof buf, "\\U%04x", u);
                out += buf;
            } else {
                out += c;  // UTF-8 passes through
            }
        }
    }
    out += '"';
}

// Numbers keep their kind through the typed forms; the text inside is the
// number's own description (the shortest that reads back as the same double).
void writeNumber(std::string& out, const NSNumber& n) {
    switch (n.kind()) {
    // The description of a bool is "1" or "0", which would lose its kind, so the letters are
    // written instead.
    case NSNumber::Kind::Bool: out += n.boolValue() ? "<*BY>" : "<*BN>"; return;
    case NSNumber::Kind::Integer: out += "<*I" + n.description() + ">"; return;
    case NSNumber::Kind::Real: out += "<*R" + n.description() + ">"; return;
    }
}

void indent(std::string& out, size_t depth) { out.append(depth * 4, ' '); }

void writeValue(std::string& out, const NSObject* o, size_t depth) {
    // This check also ends the recursion when a container holds itself, since such a structure has
    // no bottom.
    if (depth >= plist::kMaxDepth)
        throw NSException("NSInvalidArgumentException", "property list nested deeper than " +
                                                             std::to_string(plist::kMaxDepth) + " levels (a cycle?)");
    // Covers a null root as well as a null element.
    if (o == nullptr) throw NSException("NSInvalidArgumentException", "nil in a property list");
    if (const auto* s = dynamic_cast<const NSString*>(o)) {
        writeString(out, s->view());
    } else if (const auto* n = dynamic_cast<const NSNumber*>(o)) {
        writeNumber(out, *n);
    } else if (const auto* d = dynamic_cast<const NSData*>(o)) {
        out += d->description();  // <0fbd7788 01>, what the reader takes
    } else if (const auto* a = dynamic_cast<const NSArray*>(o)) {
        if (a->count() == 0) {
            out += "()";
            return;
        }
        out += "(\n";
        for (size_t i = 0; i < a->count(); ++i) {
            indent(out, depth + 1);
            writeValue(out, a->objectAtIndex(i), depth + 1);
            // The last element gets no comma, although the reader would allow one.
            out += i + 1 < a->count() ? ",\n" : "\n";
        }
        indent(out, depth);
        out += ')';
    } else if (const auto* dict = dynamic_cast<const NSDictionary*>(o)) {
        if (dict->count() == 0) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (const auto& e : dict->entries()) {
            indent(out, depth + 1);
            writeString(out, e.first->view());
            out += " = ";
            // The value starts on its key's line; the greater depth indents only its inner lines
            // and closing bracket.
            writeValue(out, e.second.get(), depth + 1);
            out += ";\n";
        }
        indent(out, depth);
        out += '}';
    } else {
        throw NSException("NSInvalidArgumentException",
                          std::string("a ") + o->className() + " cannot be written in a property list");
    }
}

}  // namespace

namespace PropertyList {

std::string write(const NSObject* root) {
    std::string out;
    writeValue(out, root, 0);
    out += '\n';
    return out;
}

bool writeFile(const NSObject* root, const std::string& path, std::string* error) {
    std::string text;
    try {
        // The whole text is built before the file is touched, so a tree that cannot be written
        // leaves an existing file as it was.
        text = write(root);
    } catch (const NSException& e) {
        if (error) *error = e.what();
        return false;
    }
    return files::writeAtomically(path, text, error);
}

}  // namespace PropertyList
