#include <dirent.h>
#include <libmount/libmount.h>
#include <sys/sysmacros.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "os/Ports_posix.h"
#include "text/CodePage.h"

namespace vellix {
namespace {

// What the mount table says of one mount; libmount reads the table (the
// kernel's /proc/self/mountinfo, escapes in its paths included).
struct Mount {
  std::string device;  // major:minor
  std::string point;
  std::string type;
};

struct TableFree {
  void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterFree {
  void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};

// The mounts of the table; lines that are not mounts are skipped.
std::vector<Mount> ReadMounts(const std::string& path) {
  std::vector<Mount> mounts;
  std::unique_ptr<libmnt_table, TableFree> table(mnt_new_table());
  if (!table) return mounts;
  // A broken line is left out, not the whole table.
  mnt_table_set_parser_errcb(table.get(), [](libmnt_table*, const char*, int) { return 1; });
  if (mnt_table_parse_file(table.get(), path.c_str()) != 0) return mounts;
  std::unique_ptr<libmnt_iter, IterFree> iter(mnt_new_iter(MNT_ITER_FORWARD));
  libmnt_fs* fs = nullptr;
  while (iter && mnt_table_next_fs(table.get(), iter.get(), &fs) == 0) {
    const char* target = mnt_fs_get_target(fs);
    const char* type = mnt_fs_get_fstype(fs);
    const dev_t number = mnt_fs_get_devno(fs);
    mounts.push_back(Mount{std::to_string(major(number)) + ":" + std::to_string(minor(number)),
                           target ? target : "", type ? type : ""});
  }
  return mounts;
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// major:minor -> the device's folder under /sys/class/block.
std::map<std::string, std::string> BlockDevices(const std::string& sysClassBlock) {
  std::map<std::string, std::string> devices;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(sysClassBlock.c_str()), closedir);
  if (!dir) return devices;
  while (dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string folder = sysClassBlock + "/" + name;
    std::string number = ReadFirstLine(folder + "/dev");
    if (!number.empty()) devices.emplace(number, folder);
  }
  return devices;
}

// The kernel says so of a disk; a partition is removable when its disk is.
// Each entry of /sys/class/block links to the device's folder, in which a
// partition's folder sits inside its disk's.
bool KernelSaysRemovable(const std::string& deviceFolder) {
  if (FileExists(deviceFolder + "/partition")) return ReadFirstLine(deviceFolder + "/../removable") == "1";
  return ReadFirstLine(deviceFolder + "/removable") == "1";
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Disc file systems: on Windows a disc drive has its own type and is never
// the removable drive that memos are written to.
bool IsDiscFileSystem(const std::string& type) { return type == "iso9660" || type == "udf"; }

std::vector<std::string> RemovableMountPoints(const std::string& mountInfo, const std::string& sysClassBlock,
                                              const std::string& user) {
  std::vector<Mount> mounts = ReadMounts(mountInfo);
  std::map<std::string, std::string> devices;
  bool devicesRead = false;
  std::vector<std::string> points;
  for (const Mount& mount : mounts) {
    // The root of the system is never a removable medium, even when the
    // system runs from a stick.
    if (mount.point.empty() || mount.point[0] != '/' || mount.point == "/" || IsDiscFileSystem(mount.type)) continue;
    bool removable = !user.empty() && (StartsWith(mount.point, "/media/" + user + "/") ||
                                       StartsWith(mount.point, "/run/media/" + user + "/"));
    if (!removable) {
      if (!devicesRead) {
        devices = BlockDevices(sysClassBlock);
        devicesRead = true;
      }
      auto found = devices.find(mount.device);
      removable = found != devices.end() && KernelSaysRemovable(found->second);
    }
    if (!removable) continue;
    std::string point = mount.point;
    while (point.size() > 1 && point.back() == '/') point.pop_back();
    points.push_back(point + "/");
  }
  std::sort(points.begin(), points.end());
  // A point mounted over again is one root.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

}  // namespace

std::string CurrentUserName() {
  // getpwuid's record is static; the name is copied at once.
  const passwd* entry = getpwuid(geteuid());
  return entry && entry->pw_name ? std::string(entry->pw_name) : std::string();
}

LinuxDrives::LinuxDrives(std::string mountInfo, std::string sysClassBlock, std::string userName)
    : mountInfo_(std::move(mountInfo)), sysClassBlock_(std::move(sysClassBlock)), userName_(std::move(userName)) {}

std::vector<Text> LinuxDrives::Roots() {
  std::vector<Text> roots;
  for (const std::string& point : RemovableMountPoints(mountInfo_, sysClassBlock_, userName_))
    roots.push_back(FromUtf8(point));
  return roots;
}

int LinuxDrives::Type(const std::string& root) {
  // The core hands back a root it was given, through the code page: a mount
  // point the code page cannot spell comes back changed and matches nothing,
  // so no memo is written to a path that differs from the medium's.
  std::string asked = ToUtf8(FromAnsi(root));
  while (asked.size() > 1 && asked.back() == '/') asked.pop_back();
  for (const std::string& point : RemovableMountPoints(mountInfo_, sysClassBlock_, userName_)) {
    if (point == asked + "/") return kRemovable;
  }
  return 1;  // DRIVE_NO_ROOT_DIR
}

}  // namespace vellix
