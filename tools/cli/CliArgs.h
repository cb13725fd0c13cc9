#pragma once

// Argument reading shared by the subcommands of pelorin-cli.

#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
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

// A small option reader: options may come in any order around the operands.
class Args {
public:
    explicit Args(std::vector<std::string> args) : m_args(std::move(args)) {}

    bool Flag(const std::string& name) {
        bool found = false;
        for (std::size_t i = 0; i < m_args.size();) {
            if (m_args[i] != name) {
                ++i;
                continue;
            }
            Once(name, found);
            m_args.erase(m_args.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return found;
    }

    std::optional<std::string> Value(const std::string& name) {
        std::optional<std::string> value;
        bool found = false;
        for (std::size_t i = 0; i < m_args.size();) {
            if (m_args[i] != name) {
                ++i;
                continue;
            }
            Once(name, found);
            if (i + 1 >= m_args.size()) Fail("option " + name + " needs a value");
            value = m_args[i + 1];
            m_args.erase(m_args.begin() + static_cast<std::ptrdiff_t>(i),
                         m_args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        }
        return value;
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
    // A second copy of an option is a mistake to point out, not one to settle
    // silently by taking the first or the last.
    static void Once(const std::string& name, bool& found) {
        if (found) Fail("option " + name + " is given more than once");
        found = true;
    }

    std::vector<std::string> m_args;
};
