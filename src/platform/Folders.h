#pragma once
// Where the program's files live. An interface so that tests point everything at a temporary
// folder; SystemFolders follows the XDG base directories below the user's home folder.
#include <filesystem>
#include <string>

namespace korvan::platform {

inline constexpr const char* kProductName = "KORVAN K7";

class IFolders {
  public:
    virtual ~IFolders() = default;
    // The shipped data folder ("data" beside the program: skin/, DefaultData/, Font/, SDK/).
    virtual std::filesystem::path ProgramData() const = 0;
    // The product's user data folder ($XDG_DATA_HOME/KORVAN K7); device folders go below it.
    virtual std::filesystem::path UserData() const = 0;
    // The product's settings folder ($XDG_CONFIG_HOME/KORVAN K7).
    virtual std::filesystem::path UserConfig() const = 0;
};

class SystemFolders final : public IFolders {
  public:
    std::filesystem::path ProgramData() const override;
    std::filesystem::path UserData() const override;
    std::filesystem::path UserConfig() const override;
};

class FixedFolders final : public IFolders {
  public:
    FixedFolders(std::filesystem::path programData, std::filesystem::path userData,
                 std::filesystem::path userConfig)
        : programData_(std::move(programData)),
          userData_(std::move(userData)),
          userConfig_(std::move(userConfig)) {}
    std::filesystem::path ProgramData() const override { return programData_; }
    std::filesystem::path UserData() const override { return userData_; }
    std::filesystem::path UserConfig() const override { return userConfig_; }

  private:
    std::filesystem::path programData_, userData_, userConfig_;
};

// The user's home folder: $HOME when it is an absolute path, else the password database's entry
// for the user; "/tmp" only for a user the system does not know.
std::filesystem::path HomeFolder();
// The folder of the running executable.
std::filesystem::path ExecutableFolder();
// The shipped data folder for a program in this folder: "data" beside it or beside its folder
// (the build tree), else "share/korvan-k7" beside its folder (an install: bin/ and share/ under
// one prefix). The first one that exists; "data" beside the program when none does.
std::filesystem::path ProgramDataFor(const std::filesystem::path& programFolder);
// A device's user data folder (user data + name), created when missing, as every call expects.
std::filesystem::path EnsureFolder(const std::filesystem::path& folder);

}  // namespace korvan::platform
