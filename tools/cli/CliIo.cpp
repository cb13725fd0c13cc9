#include "CliIo.h"

#include <iostream>

WriteOptions OutputTarget::Options() const {
    WriteOptions options;
    options.replaceExisting = force;
    options.replaceHint = "--force replaces it";
    // The library in use, the default one, and the one the window uses
    // when PELORIN_LIBRARY names another (a window started without it):
    // -o --force must destroy none of them.
    std::vector<std::string> libraries = {DefaultLibraryPath(), StandardLibraryPath()};
    if (library) libraries.push_back(*library);
    for (const std::string& libraryPath : libraries) {
        const std::vector<ProtectedFile> files = LibraryFiles(libraryPath);
        options.protectedFiles.insert(options.protectedFiles.end(), files.begin(), files.end());
    }
    return options;
}

bool WriteMessages(const std::vector<Bytes>& messages, const OutputTarget& output, std::string& error) {
    if (!output.path) {
        for (const Bytes& m : messages) std::cout << HexLine(m) << '\n';
        std::cout.flush();
        if (!std::cout) {
            error = "cannot write to standard output";
            return false;
        }
        return true;
    }
    // Raw bytes to standard output follow whatever was printed before them.
    std::cout.flush();
    const WriteResult written = WriteSyxFile(*output.path, messages, output.Options());
    if (!written) error = written.Message();
    return written.ok();
}

OutputTarget TakeOutput(Args& args) {
    OutputTarget output;
    output.path = args.Value("-o");
    output.force = args.Flag("--force");
    if (output.force && !output.path) Fail("--force goes with -o FILE");
    return output;
}
