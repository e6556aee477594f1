#pragma once
// Named operations: what content (buttons, animation events), delayed calls and scenario
// scripts call on a behaviour by name.
//
// A behaviour type declares its operations once, in its class, from the member names; each
// operation is called by its member's name, letter for letter:
//
//   class GameManager : public GameBehaviour {
//       CB_BEHAVIOUR(GameManager)
//       CB_OPS(GameManager, Functions, UpdateScore, Mode_Set)
//   public:
//       void Functions(const std::string& command);
//       ...
//
// Where the name the scripts use differs from the member's, or one name takes two kinds of
// argument, list the entries one by one:
//
//   CB_OP_TABLE(CameraShake, CB_OP_AS("Shake", ShakeText), CB_OP_AS("Shake", ShakeWhole))
//
// A member takes no argument, one int or one const std::string&, and returns nothing. The
// table is one static array per type (name, argument kind, plain function pointer): nothing is
// built per instance and a lookup allocates nothing. A derived behaviour without a table of
// its own has its base's.
//
// OpCall is the one value every caller holds: a button's binding, an animation event, a
// script's `call`. GameBehaviour::Run is the one place that dispatches it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/ref.h"

namespace cb {

class GameBehaviour;

// The argument an operation takes (or a call carries).
enum class OpArg : uint8_t { None, Int, String };

// Runs one operation on a behaviour of the table's type; the argument it does not take is
// ignored.
using OpThunk = void (*)(GameBehaviour& self, int number, const std::string& text);

struct OpDef {
    std::string_view name;  // as scripts and content call it
    OpArg arg = OpArg::None;
    OpThunk run = nullptr;
};

// One behaviour type's operations. Names may repeat with different argument kinds.
struct OpTable {
    const OpDef* ops = nullptr;
    size_t count = 0;

    // The entry that runs `name` with an argument of kind `arg`: the one taking that kind,
    // else the one taking none (the argument is dropped, as a button would). Null if neither.
    [[nodiscard]] const OpDef* Find(std::string_view name, OpArg arg) const;
    [[nodiscard]] bool Has(std::string_view name) const;
};

// A call of a named operation, held as a value.
//   buttons           target (or targetType, looked up in the loaded scenes when it fires)
//   animation events  no target: every behaviour of the animated object that has the name
//   delayed calls     no target: the behaviour that scheduled it; never an argument
//   scenario `call`   targetType
struct OpCall {
    using Arg = OpArg;

    Ref<GameBehaviour> target;
    std::string targetType;  // used when `target` was never set
    std::string op;
    Arg arg = Arg::None;
    int intArg = 0;
    std::string stringArg;
};

// What running a call did.
enum class OpStatus : uint8_t {
    Ran,
    UnknownName,    // the behaviour has no operation of that name
    WrongArgument,  // it has the name, but not for that kind of argument
};

namespace op_detail {

template <class F>
struct MemberKind {
    static_assert(sizeof(F) == 0,
                  "an operation is a member returning void that takes no argument, an int or a "
                  "const std::string&");
};
template <class C>
struct MemberKind<void (C::*)()> {
    static constexpr OpArg value = OpArg::None;
};
template <class C>
struct MemberKind<void (C::*)(int)> {
    static constexpr OpArg value = OpArg::Int;
};
template <class C>
struct MemberKind<void (C::*)(const std::string&)> {
    static constexpr OpArg value = OpArg::String;
};

template <class T, auto Fn>
void Thunk(GameBehaviour& self, int number, const std::string& text) {
    T& t = static_cast<T&>(self);
    constexpr OpArg kind = MemberKind<decltype(Fn)>::value;
    if constexpr (kind == OpArg::None) (t.*Fn)();
    else if constexpr (kind == OpArg::Int) (t.*Fn)(number);
    else (t.*Fn)(text);
}

template <class T, auto Fn>
constexpr OpDef Make(std::string_view name) {
    return OpDef{name, MemberKind<decltype(Fn)>::value, &Thunk<T, Fn>};
}

}  // namespace op_detail
}  // namespace cb

// One entry of CB_OP_TABLE: the member, called by its own name.
#define CB_OP(Member) ::cb::op_detail::Make<CbOpsSelf, &CbOpsSelf::Member>(#Member)
// One entry of CB_OP_TABLE: the member, called by the name scripts use for it.
#define CB_OP_AS(Name, Member) ::cb::op_detail::Make<CbOpsSelf, &CbOpsSelf::Member>(Name)

// The type's table from a list of CB_OP / CB_OP_AS entries. Placed in the class body.
#define CB_OP_TABLE(Type, ...)                                                        \
public:                                                                               \
    const ::cb::OpTable& Ops() const override {                                       \
        using CbOpsSelf = Type;                                                       \
        static constexpr ::cb::OpDef kOps[] = {__VA_ARGS__};                          \
        static constexpr ::cb::OpTable kTable{kOps, sizeof(kOps) / sizeof(kOps[0])};  \
        return kTable;                                                                \
    }                                                                                 \
                                                                                      \
private:

// The type's table from member names, each called by its own name. Placed in the class body.
#define CB_OPS(Type, ...) CB_OP_TABLE(Type, CB_OPS_DETAIL_EACH(__VA_ARGS__))

// Applies CB_OP to each argument, comma-separated (up to 64 names): each rescan of the nested
// expansions below unrolls one more name.
#define CB_OPS_DETAIL_EACH(...) __VA_OPT__(CB_OPS_DETAIL_X4(CB_OPS_DETAIL_HELPER(__VA_ARGS__)))
#define CB_OPS_DETAIL_HELPER(a1, ...) \
    CB_OP(a1) __VA_OPT__(, CB_OPS_DETAIL_AGAIN CB_OPS_DETAIL_PARENS(__VA_ARGS__))
#define CB_OPS_DETAIL_PARENS ()
#define CB_OPS_DETAIL_AGAIN() CB_OPS_DETAIL_HELPER
#define CB_OPS_DETAIL_X4(...) CB_OPS_DETAIL_X3(CB_OPS_DETAIL_X3(CB_OPS_DETAIL_X3(CB_OPS_DETAIL_X3(__VA_ARGS__))))
#define CB_OPS_DETAIL_X3(...) CB_OPS_DETAIL_X2(CB_OPS_DETAIL_X2(CB_OPS_DETAIL_X2(CB_OPS_DETAIL_X2(__VA_ARGS__))))
#define CB_OPS_DETAIL_X2(...) CB_OPS_DETAIL_X1(CB_OPS_DETAIL_X1(CB_OPS_DETAIL_X1(CB_OPS_DETAIL_X1(__VA_ARGS__))))
#define CB_OPS_DETAIL_X1(...) __VA_ARGS__
