// agent-host: loads the agent's plug-in and plays the rest of the switch from a script.

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "host/Interpreter.h"

namespace {

constexpr int usageStatus = 2;

void loadPlugIn(std::string const& file) {
    // Without a slash, dlopen would search the library path for a file of that name.
    std::string const path = file.find('/') == std::string::npos ? "./" + file : file;
    // It stays loaded: the type registry refers to its code until the process ends.
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE)) throw std::runtime_error(dlerror());
}

bool runScript(std::istream& script) {
    bool const allGood = Host::Interpreter().run(script, std::cout, std::cerr);
    if (script.bad()) throw std::runtime_error("cannot read the script");
    if (!std::cout) throw std::runtime_error("cannot write to standard output");
    return allGood;
}

bool runScriptFile(std::string const& name) {
    std::ifstream file(name);
    if (!file) throw std::runtime_error("cannot open " + name);
    return runScript(file);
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
        return (fromFile ? runScriptFile(argv[2]) : runScript(std::cin)) ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (std::exception const& error) {
        std::cerr << "agent-host: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
