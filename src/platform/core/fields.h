#pragma once
// Named fields: what a behaviour shows scripts of its state (`expect field Type.field OP VALUE`),
// declared once in the class beside its operations, from the member names:
//
//   class Enemy : public GameBehaviour {
//       CB_BEHAVIOUR(Enemy)
//       CB_OPS(Enemy, SendHidePlace)
//       CB_FIELDS(Enemy, seePlayer, searchState, closeDistance)
//   public:
//       bool seePlayer = false;
//       ...
//
// A field is a data member, or a const member function taking nothing, of type bool, a number,
// an enumeration (read as its number) or std::string; it is read by its member's name. As with
// the operations, the table is one static array per type; a derived behaviour without a table of
// its own has its base's. Reading a field never changes the behaviour.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/operations.h"

namespace cb {

class GameBehaviour;

// A field's value as scripts compare it.
struct FieldValue {
    enum class Kind : unsigned char { Bool, Number, Text };
    Kind kind = Kind::Number;
    bool flag = false;
    double number = 0;
    std::string text;
};

using FieldReader = FieldValue (*)(const GameBehaviour& self);

struct FieldDef {
    std::string_view name;
    FieldReader read = nullptr;
};

struct FieldTable {
    const FieldDef* fields = nullptr;
    size_t count = 0;
    [[nodiscard]] const FieldDef* Find(std::string_view name) const {
        for (size_t i = 0; i < count; ++i)
            if (fields[i].name == name) return &fields[i];
        return nullptr;
    }
};

namespace field_detail {

template <class V>
FieldValue Value(const V& v) {
    using T = std::remove_cvref_t<V>;
    FieldValue out;
    if constexpr (std::is_same_v<T, bool>) {
        out.kind = FieldValue::Kind::Bool;
        out.flag = v;
    } else if constexpr (std::is_enum_v<T>) {
        out.number = static_cast<double>(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_arithmetic_v<T>) {
        out.number = static_cast<double>(v);
    } else {
        static_assert(std::is_convertible_v<const T&, std::string>,
                      "a field is a bool, a number, an enumeration or a string");
        out.kind = FieldValue::Kind::Text;
        out.text = v;
    }
    return out;
}

template <class T, auto Member>
FieldValue Read(const GameBehaviour& self) {
    const T& t = static_cast<const T&>(self);
    if constexpr (std::is_member_function_pointer_v<decltype(Member)>)
        return Value((t.*Member)());
    else
        return Value(t.*Member);
}

}  // namespace field_detail
}  // namespace cb

#define CB_FIELD_DETAIL_ONE(Member) \
    ::cb::FieldDef { #Member, &::cb::field_detail::Read<CbFieldsSelf, &CbFieldsSelf::Member> }

// The type's table of fields from member names. Placed in the class body.
#define CB_FIELDS(Type, ...)                                                              \
public:                                                                                   \
    const ::cb::FieldTable& Fields() const override {                                     \
        using CbFieldsSelf = Type;                                                        \
        static const ::cb::FieldDef kFields[] = {CB_FIELDS_DETAIL_EACH(__VA_ARGS__)};     \
        static const ::cb::FieldTable kTable{kFields, sizeof(kFields) / sizeof(kFields[0])}; \
        return kTable;                                                                    \
    }                                                                                     \
                                                                                          \
private:

// As CB_OPS_DETAIL_EACH (operations.h), applying CB_FIELD_DETAIL_ONE to each name.
#define CB_FIELDS_DETAIL_EACH(...) \
    __VA_OPT__(CB_OPS_DETAIL_X4(CB_FIELDS_DETAIL_HELPER(__VA_ARGS__)))
#define CB_FIELDS_DETAIL_HELPER(a1, ...) \
    CB_FIELD_DETAIL_ONE(a1) __VA_OPT__(, CB_FIELDS_DETAIL_AGAIN CB_OPS_DETAIL_PARENS(__VA_ARGS__))
#define CB_FIELDS_DETAIL_AGAIN() CB_FIELDS_DETAIL_HELPER
