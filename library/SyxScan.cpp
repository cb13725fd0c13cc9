/*
 * Sorts the bytes of a .syx file into sounds and skipped stretches, both at offsets from the start
 * of the file. ScanSyx splits from its current position, has CheckPatchMessage judge each complete
 * message, then handles the fault that stopped the splitter. A stray byte or an interrupted
 * message moves the position on and splitting starts again; a clean end or an unterminated message
 * ends the scan.
 */
#include "SyxScan.h"

#include <algorithm>
#include <span>

#include "PatchMessage.h"
#include "SysExText.h"

namespace {

std::string Count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

// The engine's splitter stops at the first fault; an import notes the fault
// and goes on after it, so that one bad spot costs no good sound.
SyxScan ScanSyx(const std::vector<unsigned char>& bytes) {
    SyxScan scan;
    std::size_t number = 0;  // complete messages so far, sounds or not
    std::size_t at = 0;      // where the part not yet read starts
    while (at < bytes.size()) {
        // The splitter sees only the rest of the file, so its offsets count from `at`, which must
        // be added to each before it is reported.
        const SysExSplit split = SplitSysEx(std::span(bytes).subspan(at));
        for (const SysExBlock& block : split.blocks) {
            ++number;
            const unsigned char* data = bytes.data() + at + block.offset;
            const PatchCheckResult check = CheckPatchMessage(data, block.length);
            if (check.status == PatchCheck::Ok)
                scan.sounds.push_back({at + block.offset, std::vector<unsigned char>(data, data + block.length)});
            else
                scan.skipped.push_back(
                    {at + block.offset, "message " + std::to_string(number) + ": " + Describe(check, block.length)});
        }
        switch (split.fault) {
            case SysExFault::None:
                return scan;
            case SysExFault::StrayByte: {
                // With a stray byte at 10 and the next F0 at 14, this reports 4 bytes and resumes
                // at 14. With no F0 left, `at` becomes the file size and the loop ends.
                const std::size_t start = at + split.faultOffset;
                at = static_cast<std::size_t>(
                    std::find(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(), 0xF0) - bytes.begin());
                scan.skipped.push_back({start, Count(at - start, "byte") + " outside any SysEx message"});
                break;
            }
            case SysExFault::Interrupted:
                scan.skipped.push_back(
                    {at + split.blockOffset,
                     "message cut short by a new F0 after " + Count(split.faultOffset - split.blockOffset, "byte")});
                // Resumes on the new F0 itself, so the message that cut in is still read.
                at += split.faultOffset;
                break;
            case SysExFault::Unterminated:
                scan.skipped.push_back(
                    {at + split.blockOffset,
                     "unterminated message: " + Count(bytes.size() - at - split.blockOffset, "byte") + " without F7"});
                return scan;
        }
    }
    return scan;
}
