// agent-host: loads the agent's plug-in and plays the rest of the switch from a script.

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <system_error>

#include "host/Interpreter.h"

namespace {

constexpr int usageStatus = 2;

/// What went wrong, with the reason that the system gave: "cannot open x: No such file or directory".
std::runtime_error systemError(std::string const& what, std::error_code const& reason) {
    return std::runtime_error(what + ": " + reason.message());
}

void loadPlugIn(std::string const& file) {
    // Without a slash, dlopen would search the library path for a file of that name.
    std::string const path = file.find('/') == std::string::npos ? "./" + file : file;
    // It stays loaded: the type registry refers to its code until the process ends.
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE)) throw std::runtime_error(dlerror());
}

bool runScript(std::istream& script, std::string const& name) {
    // A failed read raises the stream's exception, which carries the system's reason: a directory,
    // for one, opens but cannot be read.
    script.exceptions(std::ios::badbit);
    try {
        bool const allGood = Host::Interpreter().run(script, std::cout, std::cerr);
        // Standard input reads through the C library, whose stream takes a failed read for the end.
        if (&script == &std::cin && std::ferror(stdin)) {
            throw systemError("cannot read " + name, std::error_code(errno, std::generic_category()));
        }
        if (!std::cout) throw std::runtime_error("cannot write to standard output");
        return allGood;
    } catch (std::ios_base::failure const& error) {
        throw systemError("cannot read " + name, error.code());
    }
}

bool runScriptFile(std::string const& name) {
    std::ifstream file(name);
    if (!file) throw systemError("cannot open " + name, std::error_code(errno, std::generic_category()));
    return runScript(file, name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: agent-host PLUG-IN [SCRIPT]\n";
        return usageStatus;
    }
    try {
        loadPlugIn(argv[1]);
        bool const fromFile = argc == 3 && std::string_view(argv[2]) != "-";
        bool const allGood = fromFile ? runScriptFile(argv[2]) : runScript(std::cin, "standard input");
        return allGood ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (std::exception const& error) {
        std::cerr << "agent-host: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
