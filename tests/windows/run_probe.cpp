// run_probe: runs a command line the way a deployment tool runs it, for the
// installer's tests under Wine: the line goes whole, as it is written, to
// CreateProcess, and the probe waits for that process and exits with its
// exit code.
//
//   run_probe --entry ENTRY VALUE   the value VALUE (QuietUninstallString,
//                                   UninstallString) of the uninstall entry
//                                   ENTRY, under HKCU's
//                                   Software\Microsoft\Windows\CurrentVersion\Uninstall
//   run_probe --file FILE           the first line of FILE (UTF-8)
//
// Prints the command line (UTF-8, one line) before running it, and
// "exit=CODE" after. Exits 125 when there is no such value or file, or the
// command does not start.
//
// Wine hands a program its arguments quoted where they hold spaces, which
// NSIS reads otherwise: /D= and _?= are taken unquoted, up to the end of
// the line. A line read here reaches the program as a deployment tool or
// a user's shortcut would pass it.
#include "windows_text.h"

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kProbeFailed = 125;

// The value NAME of the uninstall entry ENTRY; empty when there is none.
std::wstring EntryValue(const wchar_t* entry, const wchar_t* name) {
  const std::wstring key = std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + entry;
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return {};
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
      ERROR_SUCCESS)
    return {};
  value.resize(std::wcslen(value.c_str()));
  return value;
}

// The first line of the file PATH, without its end of line; empty when
// there is none.
std::wstring FirstLine(const wchar_t* path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  std::string line;
  if (!file || !std::getline(file, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Wide(line);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring command;
  if (argc == 4 && std::wcscmp(argv[1], L"--entry") == 0) {
    command = EntryValue(argv[2], argv[3]);
  } else if (argc == 3 && std::wcscmp(argv[1], L"--file") == 0) {
    command = FirstLine(argv[2]);
  } else {
    std::fprintf(stderr, "usage: run_probe --entry ENTRY VALUE | --file FILE\n");
    return kProbeFailed;
  }
  if (command.empty()) {
    std::fprintf(stderr, "run_probe: no command line to run\n");
    return kProbeFailed;
  }
  std::printf("%s\n", Utf8(command).c_str());
  std::fflush(stdout);

  // CreateProcess may write into the command line it is given.
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "run_probe: the command does not start (error %lu)\n", GetLastError());
    return kProbeFailed;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = kProbeFailed;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Whole: Wine hands a Unix caller only its low 8 bits.
  std::printf("exit=%lu\n", code);
  return static_cast<int>(code);
}
