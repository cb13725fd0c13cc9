#include "CliIo.h"

#include <iostream>

#include "SoundFile.h"

bool WriteMessages(const std::vector<Bytes>& messages, const std::string& outPath, std::string& error) {
    if (outPath.empty()) {
        for (const Bytes& m : messages) std::cout << HexLine(m) << '\n';
        std::cout.flush();
        if (!std::cout) {
            error = "cannot write to standard output";
            return false;
        }
        return true;
    }
    return WriteSyxFile(outPath, messages, error);
}
