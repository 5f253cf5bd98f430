#pragma once

#include <filesystem>
#include <string>

namespace gnrtest {

// A numeric locale whose decimal separator is a comma (de_DE.UTF-8), made with localedef into a
// private folder (LOCPATH) so that no installed locale is needed. While the object lives,
// LC_NUMERIC is that locale; the previous locale and LOCPATH come back when it goes.
class CommaLocale {
public:
    explicit CommaLocale(const std::filesystem::path& folder);
    ~CommaLocale();

    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // The locale is in force (localedef worked and its decimal point is a comma).
    bool active() const { return mActive; }
    // The LC_NUMERIC name in force before.
    const std::string& previous() const { return mPrevious; }

private:
    std::string mPrevious;
    std::string mPreviousLocPath;
    bool mHadLocPath = false;
    bool mActive = false;
};

} // namespace gnrtest
