/*
 * Records a gem grant for a store's offer wall through AdStandIn. Run checks the words, the wall
 * and the amount first, then that the store file exists, and only then writes the grant under the
 * store's "offerwall" folder. Bad arguments end with 2, a missing store or a failed grant with 1.
 */
#include <filesystem>
#include <ostream>

#include "CliCommand.h"
#include "CliNumbers.h"
#include "app/SaveTool.h"
#include "host/AdStandIn.h"

namespace {

const char* kUsage = "usage: offerwall grant --store DIR [--wall 1|2] GEMS";

// A tester's offer-wall credit: the desktop host's stand-in ad network pays it to the game that
// plays on that store, at its next poll (running now or started later), once.
int Run(const std::vector<std::string>& input, std::istream&, std::ostream& out,
        std::ostream& err) {
    std::vector<std::string> args = input;
    // TakeOption leaves the value alone when the option is absent, so wall 1 is the default.
    std::string dir, wallText = "1";
    TakeOption(args, "--store", dir);
    TakeOption(args, "--wall", wallText);
    if (args.size() != 2 || args[0] != "grant" || dir.empty()) {
        err << kUsage << "\n";
        return 2;
    }
    if (wallText != "1" && wallText != "2") {
        err << "offerwall: --wall takes 1 or 2\n";
        return 2;
    }
    // The seconds parser serves here as a strict whole-number parser: digits alone, up to
    // 2147483647. It accepts 0, so that is refused separately.
    const std::optional<int> gems = ParseCliSeconds(args[1]);
    if (!gems || *gems <= 0) {
        err << "offerwall: GEMS takes a whole number above 0\n";
        return 2;
    }
    std::error_code code;
    // The error_code overload does not throw; a path that cannot be examined counts as no store.
    if (!std::filesystem::is_regular_file(SaveTool::StoreFile(dir), code)) {
        err << "offerwall: no store in " << dir << " (run \"save init --store " << dir
            << "\" first)\n";
        return 1;
    }
    const std::string folder = (std::filesystem::path(dir) / "offerwall").string();
    std::string error;
    if (!AdStandIn::GrantOfferWall(folder, wallText == "2" ? 2 : 1, *gems, error)) {
        err << "offerwall: " << error << "\n";
        return 1;
    }
    out << "offer wall " << wallText << ": " << *gems << " gems to be credited\n";
    return 0;
}

CliRegistration registration({"offerwall", kUsage + 7, Run});

}  // namespace
