#include "gnrarchive/LocaleGuard.h"

namespace {

// One locale object for the process; uselocale may install it in any number of threads.
class UTF8Locale {
public:
    UTF8Locale() : mLocale(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
    ~UTF8Locale() {
        if (mLocale != nullptr)
            freelocale(mLocale);
    }
    UTF8Locale(const UTF8Locale&) = delete;
    UTF8Locale& operator=(const UTF8Locale&) = delete;
    locale_t get() const { return mLocale; }

private:
    locale_t mLocale;
};

locale_t utf8Locale() {
    static const UTF8Locale locale;
    return locale.get();
}

} // namespace

UTF8LocaleGuard::UTF8LocaleGuard() {
    if (locale_t utf8 = utf8Locale())
        mPrevious = uselocale(utf8);
}

UTF8LocaleGuard::~UTF8LocaleGuard() {
    if (mPrevious != nullptr)
        uselocale(mPrevious);
}
