// Runs a fuzz target once on each file named on the command line (folders are
// walked), without the fuzzer: the regression inputs and the seeds are
// replayed this way in every build. Fails when a place named does not exist
// or no input was found.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
std::vector<std::filesystem::path> inputsUnder(const std::filesystem::path& place)
{
    std::vector<std::filesystem::path> found;
    if (std::filesystem::is_directory(place))
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(place))
            if (entry.is_regular_file())
                found.push_back(entry.path());
    }
    else if (std::filesystem::is_regular_file(place))
        found.push_back(place);
    std::sort(found.begin(), found.end());
    return found;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        // A folder that is named but missing would otherwise replay nothing
        // and pass: a renamed regressions folder must fail.
        const std::filesystem::path place = std::filesystem::absolute(argv[i]);
        if (!std::filesystem::exists(place))
        {
            std::cerr << "no such input: " << place.string() << "\n";
            return 1;
        }
        for (auto& p : inputsUnder(place))
            inputs.push_back(p);
    }
    if (LLVMFuzzerInitialize(&argc, &argv) != 0)
    {
        std::cerr << "the target could not be set up\n";
        return 1;
    }
    for (const auto& path : inputs)
    {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::cerr << "replaying " << path.filename().string() << "\n";
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::cerr << "replayed " << inputs.size() << " inputs\n";
    return inputs.empty() ? 1 : 0;
}
