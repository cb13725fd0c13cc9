#pragma once

// Argument reading shared by the subcommands of pelorin-cli.

#include <charconv>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// A mistake in what the user asked for; main prints it as one line.
struct UsageError {
    std::string message;
};

[[noreturn]] inline void Fail(const std::string& message) { throw UsageError{message}; }

// A failure while doing the work: one line on stderr, exit status 1.
inline int Complain(const std::string& message) {
    std::cerr << "pelorin-cli: " << message << '\n';
    return 1;
}

// The value of `option`, a whole number from min to max in decimal digits.
// The type decides what else passes: from_chars takes a leading '-' for a
// signed type only, so "-0" is 0 for int and a mistake for unsigned.
template <class Number>
Number ParseNumber(const std::string& text, const std::string& option, Number min, Number max) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        Fail(option + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", not '" +
             text + "'");
    return value;
}

// A small option reader: options may come in any order around the operands.
class Args {
public:
    explicit Args(std::vector<std::string> args) : m_args(std::move(args)) {}

    bool Flag(const std::string& name) { return Take(name, false).has_value(); }

    std::optional<std::string> Value(const std::string& name) { return Take(name, true); }

    // Every value of an option that may be given again and again
    // (--tag A --tag B), in order.
    std::vector<std::string> Values(const std::string& name) {
        std::vector<std::string> values;
        for (std::size_t i = 0; i < m_args.size();) {
            if (m_args[i] != name) {
                ++i;
                continue;
            }
            if (i + 1 >= m_args.size()) Fail("option " + name + " needs a value");
            values.push_back(m_args[i + 1]);
            const auto first = m_args.begin() + static_cast<std::ptrdiff_t>(i);
            m_args.erase(first, first + 2);
        }
        return values;
    }

    // The operands that remain; anything left that looks like an option is unknown.
    std::vector<std::string> Rest() {
        for (const std::string& a : m_args)
            if (a.size() > 1 && a[0] == '-') Fail("unknown option '" + a + "'");
        return m_args;
    }

    // Rest(), which must be exactly `count` operands.
    std::vector<std::string> Operands(std::size_t count) {
        Rest();
        if (m_args.size() != count)
            Fail(count == 1 ? "expected one FILE" : "unexpected argument '" + m_args.at(count) + "'");
        return m_args;
    }

private:
    // Removes the option (and its value when it has one) wherever it stands.
    // A flag that is present comes back as an empty string. A second copy of an
    // option is a mistake to point out, not one to settle by taking either copy.
    std::optional<std::string> Take(const std::string& name, bool hasValue) {
        std::optional<std::string> value;
        for (std::size_t i = 0; i < m_args.size();) {
            if (m_args[i] != name) {
                ++i;
                continue;
            }
            if (value) Fail("option " + name + " is given more than once");
            if (hasValue && i + 1 >= m_args.size()) Fail("option " + name + " needs a value");
            value = hasValue ? m_args[i + 1] : std::string();
            const auto first = m_args.begin() + static_cast<std::ptrdiff_t>(i);
            m_args.erase(first, first + (hasValue ? 2 : 1));
        }
        return value;
    }

    std::vector<std::string> m_args;
};
