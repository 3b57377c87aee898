#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// A value returned by a browser script: nothing, a Bool, an integer, text or a list.
class ScriptValue {
public:
    using List = std::vector<ScriptValue>;
    enum class Kind { null, boolean, integer, text, list };

    ScriptValue() = default;
    static ScriptValue boolean(bool v);
    static ScriptValue integer(std::int32_t v);
    static ScriptValue text(std::string v);
    static ScriptValue list(List v);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::null; }
    bool isText() const { return kind_ == Kind::text; }
    bool isList() const { return kind_ == Kind::list; }

    // Text as it is; an integer or a Bool as its text form; none for lists and nothing.
    std::optional<std::string> stringValue() const;
    // An integer as it is, a Bool as 0 or 1, text holding a decimal integer as that number; else 0.
    std::int32_t int32Value() const;
    // A Bool as it is; an integer as non-zero; text "true"/"yes"; else false.
    bool boolValue() const;
    // The items of a list; empty for anything else.
    const List& items() const { return items_; }

    friend bool operator==(const ScriptValue&, const ScriptValue&) = default;

private:
    Kind kind_ = Kind::null;
    bool flag_ = false;
    std::int32_t number_ = 0;
    std::string text_;
    List items_;
};

// Why a script did not return a value.
struct ScriptError {
    bool compiled = true;           // false: the text is not a valid script
    std::optional<int> errorNumber; // the event error number, when the script reported one
    friend bool operator==(const ScriptError&, const ScriptError&) = default;
};

using ScriptOutcome = std::variant<ScriptValue, ScriptError>;

// A script compiled by the transport, to be run again and again.
class CompiledScript {
public:
    virtual ~CompiledScript() = default;
};

// Sends scripts to browsers and asks whether this application may script them. Calls block
// for as long as the browser takes (or forever): use them on a serial queue, never on the
// main loop. A transport that cannot reach browsers at all answers every script with
// errorNumber notPermittedError and every permission question with that status.
class ScriptTransport {
public:
    static constexpr int noError = 0;
    static constexpr int notPermittedError = -1743;
    static constexpr int privilegeViolationError = -10004;
    static constexpr int timedOutError = -1712;

    virtual ~ScriptTransport() = default;

    virtual bool isAvailable() const = 0;
    // None when the text does not compile.
    virtual std::shared_ptr<CompiledScript> compile(const std::string& source) = 0;
    virtual ScriptOutcome execute(const CompiledScript& script) = 0;
    // The status of asking, without prompting the user, whether this application may send
    // events to the browser: noError when allowed.
    virtual int permissionStatus(const std::string& bundleID) = 0;
};

} // namespace platform
