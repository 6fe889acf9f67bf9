#pragma once
// Puts the process under a locale whose decimal separator is a comma, for the
// life of the object, where the machine has one (active() says whether it did).
#include <clocale>
#include <cstring>
#include <string>

class CommaLocale {
public:
    CommaLocale() {
        const char* old = std::setlocale(LC_ALL, nullptr);
        mOld = old ? old : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                mActive = true;
                return;
            }
        }
        std::setlocale(LC_ALL, mOld.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_ALL, mOld.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool active() const { return mActive; }

private:
    std::string mOld;
    bool mActive = false;
};

// The test is skipped when the machine has no such locale.
#define REQUIRE_COMMA_LOCALE(scope)                                                        \
    CommaLocale scope;                                                                     \
    if (!scope.active()) GTEST_SKIP() << "no de_DE locale on this machine (see install-deps)"
