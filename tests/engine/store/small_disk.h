#pragma once
// A real, small file system for the tests of full disks and read-only mounts: a tmpfs of a
// few MiB mounted on a fresh directory, unmounted afterwards. Mounting needs root (or
// CAP_SYS_ADMIN); where it is refused, mounted() is false and the test skips.
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dm-disk-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
    const std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, opts.c_str()) == 0;
    why_ = mounted_ ? std::string() : std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_; }
  const std::filesystem::path& path() const { return path_; }

  std::uint64_t free_bytes() const {
    struct statvfs st {};
    if (statvfs(path_.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  }

  // Takes up all but keep bytes of the free space with a filler file; free_space() gives
  // it back.
  void fill_leaving(std::uint64_t keep) {
    const auto filler = path_ / "filler";
    std::ofstream out(filler, std::ios::binary | std::ios::app);
    const std::vector<char> block(4096, 'x');
    while (free_bytes() > keep + block.size() && out.write(block.data(), block.size())) out.flush();
  }
  void free_space() {
    std::error_code ec;
    std::filesystem::remove(path_ / "filler", ec);
  }

  // The whole file system turns read-only, as a mount that was remounted ro.
  bool make_read_only() {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace test
