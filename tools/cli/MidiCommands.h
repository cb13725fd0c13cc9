#pragma once

#include <string>
#include <vector>

// The subcommands that talk to a synth. Each takes the arguments after its
// name and returns the exit status; a mistake in the arguments throws
// UsageError (CliArgs.h), which main reports.
int RunPorts(const std::vector<std::string>& args);
int RunReceive(const std::vector<std::string>& args);
int RunSend(const std::vector<std::string>& args);
int RunPlay(const std::vector<std::string>& args);
