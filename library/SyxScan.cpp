#include "SyxScan.h"

#include "PatchMessage.h"

namespace {

std::string Count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

SyxScan ScanSyx(const std::vector<unsigned char>& bytes) {
    SyxScan scan;
    std::size_t number = 0;  // complete messages so far, sounds or not
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != 0xF0) {
            const std::size_t start = i;
            while (i < bytes.size() && bytes[i] != 0xF0) ++i;
            scan.skipped.push_back({start, Count(i - start, "byte") + " outside any SysEx message"});
            continue;
        }
        const std::size_t start = i++;
        while (i < bytes.size() && bytes[i] != 0xF0 && bytes[i] != 0xF7) ++i;
        if (i == bytes.size()) {
            scan.skipped.push_back({start, "unterminated message: " + Count(i - start, "byte") + " without F7"});
            break;
        }
        if (bytes[i] == 0xF0) {
            scan.skipped.push_back({start, "message cut short by a new F0 after " + Count(i - start, "byte")});
            continue;
        }
        ++i;  // the F7
        ++number;
        const unsigned char* data = bytes.data() + start;
        const std::size_t length = i - start;
        const PatchCheckResult check = CheckPatchMessage(data, length);
        if (check.status == PatchCheck::Ok)
            scan.sounds.push_back({start, std::vector<unsigned char>(data, data + length)});
        else
            scan.skipped.push_back({start, "message " + std::to_string(number) + ": " + Describe(check, length)});
    }
    return scan;
}
