#pragma once
// Internal to anim/: the last names an animator entered or an animation played, oldest first,
// for tests and scripts to read back. Its slots are part of it and written over in turn (a
// name no longer than the slot held before reuses its buffer), so playing on allocates nothing.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace cb::anim_internal {

class NameHistory {
public:
    static constexpr size_t kLength = 32;

    void Add(std::string_view name) {
        slots_[(first_ + count_) % kLength].assign(name);
        if (count_ < kLength)
            ++count_;
        else
            first_ = (first_ + 1) % kLength;
    }
    void Clear() { first_ = count_ = 0; }
    [[nodiscard]] std::vector<std::string> Names() const {
        std::vector<std::string> out;
        out.reserve(count_);
        for (size_t i = 0; i < count_; ++i) out.push_back(slots_[(first_ + i) % kLength]);
        return out;
    }

private:
    std::array<std::string, kLength> slots_;
    size_t first_ = 0;
    size_t count_ = 0;
};

}  // namespace cb::anim_internal
