/*
 * Test helper that writes a file into a fresh folder under the system temp directory and removes
 * the whole folder when the object is destroyed; path() gives the file and dir() the folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vorn::kernel::testing {

// A file with the given content in a folder of its own, removed with the object.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& content) {
    // Must be constructed inside a running test, because the folder name comes from the current
    // test's info.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::filesystem::temp_directory_path() /
            ("vorn_kernel_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(m_dir);
    m_path = m_dir / name;
    std::ofstream(m_path) << content;
  }
  ~TempFile() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_dir, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  std::string path() const { return m_path.string(); }
  std::filesystem::path dir() const { return m_dir; }

 private:
  std::filesystem::path m_dir;
  std::filesystem::path m_path;
};

}  // namespace vorn::kernel::testing
