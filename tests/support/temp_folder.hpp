#pragma once
// A fresh, empty folder under the system's temporary folder, removed with all it holds once the
// test is done with it. Its name is new to every process and every call, as ctest runs test
// programs side by side.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace photocap::testing {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "photocap-test-") {
        static std::atomic<unsigned> made{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        do {
            path_ = std::filesystem::temp_directory_path() /
                    (prefix + std::to_string(stamp) + "-" + std::to_string(made++));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace photocap::testing
