#include "scenelayer/FeatureNames.h"

namespace i3s {

std::wstring makeUniqueKey(const std::wstring& base, std::unordered_map<std::wstring, std::uint32_t>& used) {
    std::wstring key = base;
    const auto found = used.find(base);
    if (found != used.end()) {
        std::uint32_t counter = found->second;
        do {
            key = base + L"_" + std::to_wstring(counter++);
        } while (used.count(key) != 0);
        used[base] = counter;
    }
    used.emplace(key, 1);
    return key;
}

std::shared_ptr<gnrx::Reports> withNameReport(const std::shared_ptr<gnrx::Reports>& reports, const std::wstring& name) {
    if (!reports)
        return std::make_shared<gnrx::Reports>();
    std::unordered_map<std::wstring, std::uint32_t> used;
    for (const auto& report : reports->bools)
        used.emplace(*report.first, 1);
    for (const auto& report : reports->floats)
        used.emplace(*report.first, 1);
    const std::wstring key = makeUniqueKey(L"name", used);
    for (const auto& report : reports->strings)
        if (*report.first == key)
            return reports;
    auto named = std::make_shared<gnrx::Reports>(*reports);
    named->strings.emplace_back(std::make_shared<const std::wstring>(key), std::make_shared<const std::wstring>(name));
    return named;
}

} // namespace i3s
