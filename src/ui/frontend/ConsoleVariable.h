#pragma once
// Named values and commands the debug console reaches by typed text. Their
// owners create them as shared objects, register them with the console to
// make them reachable and unregister them before the console goes. The
// owner reads a variable's value directly whenever it needs it; nothing
// notifies a change.
//
// Names are stored upper-cased; the console upper-cases what is typed, so
// lookups ignore case. Main thread only.
#include <string>
#include <vector>

class ConsoleVariableBase
{
public:
    explicit ConsoleVariableBase(const std::string& name);
    virtual ~ConsoleVariableBase() = default;

    // Sets the value from the text; false (value unchanged) when the text is
    // no valid value.
    virtual bool Parse(const std::string& text) = 0;
    // Appends the value's text.
    virtual void ToString(std::string& out) const = 0;

    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

template <class T> class ConsoleVariable;

// An integer read as C reads one with automatic base (decimal, "0x"
// hexadecimal, leading 0 octal), as far as the digits go: any text parses
// (without digits it gives 0), and a value beyond the int range is clamped.
template <> class ConsoleVariable<int> : public ConsoleVariableBase
{
public:
    ConsoleVariable(const std::string& name, int initial)
        : ConsoleVariableBase(name), value(initial)
    {
    }
    bool Parse(const std::string& text) override;
    void ToString(std::string& out) const override;

    int value;
};

// Exactly "0" or "FALSE" is false, exactly "1" or "TRUE" true; any other
// text is refused. It prints as "True" or "False".
template <> class ConsoleVariable<bool> : public ConsoleVariableBase
{
public:
    ConsoleVariable(const std::string& name, bool initial)
        : ConsoleVariableBase(name), value(initial)
    {
    }
    bool Parse(const std::string& text) override;
    void ToString(std::string& out) const override;

    bool value;
};

class ConsoleFunction
{
public:
    explicit ConsoleFunction(const std::string& name);
    virtual ~ConsoleFunction() = default;

    // The arguments as typed between the parentheses, trimmed, without
    // empty ones.
    virtual void Execute(const std::vector<std::string>& arguments) = 0;

    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

// The name as variables and functions store it.
std::string ConsoleUpperCase(const std::string& text);
