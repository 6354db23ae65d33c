/*
 * Tests how the Linux mount table becomes the list of drives offered to the user, and how a path
 * is matched to one of them. The first table feeds mount table text, a home folder and volume
 * labels to drivesFromMountInfo(), so these rows need no real mounts. The second looks paths up in
 * a fixed list with driveHolding(). The last test calls readDrives() on the running machine and
 * therefore checks just what must hold on any system.
 */
#include "platform/drives_linux.h"

#include <gtest/gtest.h>

namespace tarvolin {

// Lets GoogleTest show root and text when two lists differ. It stands outside the unnamed
// namespace below because argument-dependent lookup for Drive would not search in there, and
// static keeps it local to this source.
static void PrintTo(const Drive &drive, std::ostream *os)
{
    *os << '{' << drive.root.constData() << ", " << drive.text.toStdString() << '}';
}

namespace {

using Drives = std::vector<Drive>;

// Lines as a desktop system has them, none of which is a drive to pick.
constexpr char systemMounts[] = R"(
25 31 0:23 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw
26 31 0:24 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw
27 31 0:5 / /dev rw,nosuid,relatime shared:2 - devtmpfs udev rw,size=8118340k,mode=755
28 27 0:25 / /dev/pts rw,nosuid,noexec,relatime shared:3 - devpts devpts rw,gid=5,mode=620
29 31 0:26 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1631044k,mode=755
32 27 0:28 / /dev/shm rw,nosuid,nodev shared:4 - tmpfs tmpfs rw
34 25 0:30 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 rw
35 25 0:31 / /sys/fs/pstore rw,nosuid,nodev,noexec,relatime shared:10 - pstore pstore rw
36 25 0:32 / /sys/fs/bpf rw,nosuid,nodev,noexec,relatime shared:11 - bpf bpf rw,mode=700
37 26 0:33 / /proc/sys/fs/binfmt_misc rw,relatime shared:13 - autofs systemd-1 rw,fd=29
38 27 0:20 / /dev/mqueue rw,nosuid,nodev,noexec,relatime shared:14 - mqueue mqueue rw
40 25 0:7 / /sys/kernel/debug rw,nosuid,nodev,noexec,relatime shared:16 - debugfs debugfs rw
41 25 0:12 / /sys/kernel/tracing rw,nosuid,nodev,noexec,relatime shared:17 - tracefs tracefs rw
42 25 0:35 / /sys/fs/fuse/connections rw,nosuid,nodev,noexec,relatime shared:18 - fusectl fusectl rw
43 25 0:21 / /sys/kernel/config rw,nosuid,nodev,noexec,relatime shared:19 - configfs configfs rw
75 31 8:1 / /boot/efi rw,relatime shared:40 - vfat /dev/sda1 rw,fmask=0077,dmask=0077
90 29 0:44 / /run/user/1000 rw,nosuid,nodev,relatime shared:300 - tmpfs tmpfs rw,size=1631040k,mode=700,uid=1000,gid=1000
91 90 0:45 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:310 - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=1000,group_id=1000
)";

// The newline at the end matters, because rows append further lines directly to it. As
// systemMounts itself begins with a newline, joining the two also puts an empty line into the
// table, which the parser has to skip. The device number 8:2 is the key under which a row can give
// this volume a label.
constexpr char rootLine[]
    = "31 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n";

struct MountInfoCase
{
    const char *name;
    // Text in the format of /proc/self/mountinfo. The fifth field is the mount point, and the file
    // system type follows the lone "-", after a varying number of optional fields. The container
    // row has none of those, so the type cannot be found by counting from the left.
    QByteArray mountInfo;
    // Decides which volume outside the media places is listed besides the root: the deepest one
    // that holds this folder. With "/srv" and "/srv/home" both mounted and the home at
    // "/srv/home/anna", "/srv/home/" is listed and "/srv" is not. Whole path components count, so
    // "/home" does not hold "/homes/anna".
    QByteArray homeFolder;
    // Maps a device number such as "8:17" to the label's raw bytes. A volume without an entry
    // shows its bare path. A byte that is not valid UTF-8 appears as U+FFFD in the text instead of
    // dropping the drive.
    VolumeLabels labels;
    // Each root ends in "/", while the text leaves that separator out and adds the label in
    // brackets. The order counts too: the root comes first and the others follow sorted by path,
    // whatever order the mount table has.
    Drives expected;
};

// Keeps the test output to the row's name instead of a dump of the whole struct.
void PrintTo(const MountInfoCase &c, std::ostream *os)
{
    *os << c.name;
}

class DrivesFromMountInfo : public testing::TestWithParam<MountInfoCase>
{
};

TEST_P(DrivesFromMountInfo, PicksTheVolumesAUserWouldChoose)
{
    const MountInfoCase &c = GetParam();
    EXPECT_EQ(drivesFromMountInfo(c.mountInfo, c.homeFolder, c.labels), c.expected);
}

// File system type and place both decide. A tmpfs is dropped at /run but kept at /mnt/ramdisk,
// whereas autofs and proc are dropped even below /mnt, and the vfat at /boot/efi goes because of
// its place. Octal escapes are decoded for the root: \040 is a blank, \011 a tab, \134 a
// backslash; the text then shows the tab visibly as "\t". If two volumes share a mount point, the
// later line wins, so the label is "NEU". The root is listed even when the table has no line for
// it.
INSTANTIATE_TEST_SUITE_P(Tables, DrivesFromMountInfo,
    testing::Values(
        MountInfoCase { "pseudo_file_systems_dropped", QByteArray(rootLine) + systemMounts,
            "/home/anna", {}, { { "/", u"/"_qs } } },
        MountInfoCase { "root_with_its_label", QByteArray(rootLine) + systemMounts, "/home/anna",
            { { "8:2", "debian" } }, { { "/", u"/ [debian]"_qs } } },
        MountInfoCase { "home_volume_of_its_own",
            QByteArray(rootLine) + systemMounts
                + "80 31 8:3 / /home rw,relatime shared:45 - ext4 /dev/sda3 rw\n",
            "/home/anna", { { "8:3", "Daten" } },
            { { "/", u"/"_qs }, { "/home/", u"/home [Daten]"_qs } } },
        MountInfoCase { "home_volume_deeper_than_others",
            QByteArray(rootLine)
                + "80 31 8:3 / /srv rw,relatime shared:45 - ext4 /dev/sda3 rw\n"
                  "81 80 8:4 / /srv/home rw,relatime shared:46 - xfs /dev/sda4 rw\n",
            "/srv/home/anna", {}, { { "/", u"/"_qs }, { "/srv/home/", u"/srv/home"_qs } } },
        MountInfoCase { "home_on_the_root_adds_nothing",
            QByteArray(rootLine) + "80 31 8:3 / /srv rw,relatime shared:45 - ext4 /dev/sda3 rw\n",
            "/home/anna", {}, { { "/", u"/"_qs } } },
        MountInfoCase { "prefix_of_a_name_is_not_the_home_volume",
            QByteArray(rootLine) + "80 31 8:3 / /home rw,relatime shared:45 - ext4 /dev/sda3 rw\n",
            "/homes/anna", {}, { { "/", u"/"_qs } } },
        MountInfoCase { "media_run_media_and_mnt_kept",
            QByteArray(rootLine) + systemMounts
                + "95 31 8:17 / /media/anna/USB-STICK rw,nosuid,nodev,relatime shared:320 - vfat "
                  "/dev/sdb1 rw,uid=1000,gid=1000\n"
                  "96 29 8:33 / /run/media/bernd/Backup rw,nosuid,nodev,relatime shared:330 - "
                  "ext4 /dev/sdc1 rw\n"
                  "97 31 8:49 / /mnt/daten rw,relatime shared:340 - fuseblk /dev/sdd1 "
                  "rw,user_id=0,group_id=0,allow_other\n"
                  "98 31 11:0 / /media/cdrom0 ro,nosuid,nodev,relatime shared:350 - iso9660 "
                  "/dev/sr0 ro\n",
            "/home/anna", { { "8:17", "USB-STICK" }, { "8:49", "Daten" } },
            { { "/", u"/"_qs },
                { "/media/anna/USB-STICK/", u"/media/anna/USB-STICK [USB-STICK]"_qs },
                { "/media/cdrom0/", u"/media/cdrom0"_qs },
                { "/mnt/daten/", u"/mnt/daten [Daten]"_qs },
                { "/run/media/bernd/Backup/", u"/run/media/bernd/Backup"_qs } } },
        MountInfoCase { "mnt_itself_kept",
            QByteArray(rootLine) + "99 31 8:17 / /mnt rw,relatime shared:360 - ext4 /dev/sdb1 rw\n",
            "/root", {}, { { "/", u"/"_qs }, { "/mnt/", u"/mnt"_qs } } },
        MountInfoCase { "similar_names_outside_the_media_places_dropped",
            QByteArray(rootLine)
                + "99 31 8:17 / /mntx rw,relatime shared:360 - ext4 /dev/sdb1 rw\n"
                  "100 31 8:18 / /srv/media/x rw,relatime shared:361 - ext4 /dev/sdb2 rw\n",
            "/root", {}, { { "/", u"/"_qs } } },
        MountInfoCase { "escaped_blanks_tabs_and_backslashes",
            QByteArray(rootLine)
                + R"(95 31 8:17 / /media/anna/Meine\040Fotos rw,relatime shared:320 - vfat /dev/sdb1 rw
96 31 8:18 / /media/anna/Tab\011und\134Strich rw,relatime shared:321 - ext4 /dev/sdb2 rw
)",
            "/home/anna", { { "8:17", "Meine Fotos" } },
            { { "/", u"/"_qs },
                { "/media/anna/Meine Fotos/", u"/media/anna/Meine Fotos [Meine Fotos]"_qs },
                { "/media/anna/Tab\tund\\Strich/", u"/media/anna/Tab\\tund\\Strich"_qs } } },
        MountInfoCase { "label_not_valid_utf8_shows_replacement",
            QByteArray(rootLine)
                + "95 31 8:17 / /media/anna/stick rw,relatime shared:320 - vfat /dev/sdb1 rw\n",
            "/home/anna", { { "8:17", "Ger\xe4t" } },
            { { "/", u"/"_qs }, { "/media/anna/stick/", u"/media/anna/stick [Ger\uFFFDt]"_qs } } },
        MountInfoCase { "pseudo_under_mnt_dropped",
            QByteArray(rootLine)
                + "101 31 0:50 / /mnt/netz rw,relatime shared:370 - autofs systemd-1 rw\n"
                  "102 31 0:51 / /mnt/proc rw,relatime shared:371 - proc proc rw\n",
            "/home/anna", {}, { { "/", u"/"_qs } } },
        MountInfoCase { "ramdisk_under_mnt_kept",
            QByteArray(rootLine)
                + "103 31 0:52 / /mnt/ramdisk rw,relatime shared:372 - tmpfs tmpfs rw\n",
            "/home/anna", {}, { { "/", u"/"_qs }, { "/mnt/ramdisk/", u"/mnt/ramdisk"_qs } } },
        MountInfoCase { "later_mount_on_top_wins",
            QByteArray(rootLine)
                + "95 31 8:17 / /media/stick rw,relatime shared:320 - vfat /dev/sdb1 rw\n"
                  "96 95 8:33 / /media/stick rw,relatime shared:321 - vfat /dev/sdc1 rw\n",
            "/home/anna", { { "8:17", "ALT" }, { "8:33", "NEU" } },
            { { "/", u"/"_qs }, { "/media/stick/", u"/media/stick [NEU]"_qs } } },
        MountInfoCase { "container_overlay_root",
            "600 550 0:60 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n"
            "601 600 0:61 / /proc rw,nosuid,nodev,noexec,relatime - proc proc rw\n"
            "602 600 0:62 / /dev rw,nosuid - tmpfs tmpfs rw,size=65536k,mode=755\n"
            "603 600 8:2 /var/lib/docker/hosts /etc/hosts rw,relatime - ext4 /dev/sda2 rw\n",
            "/root", {}, { { "/", u"/"_qs } } },
        MountInfoCase { "no_root_line_still_has_the_root",
            "95 31 8:17 / /media/stick rw,relatime shared:320 - vfat /dev/sdb1 rw\n", "/home/anna",
            {}, { { "/", u"/"_qs }, { "/media/stick/", u"/media/stick"_qs } } },
        MountInfoCase { "malformed_lines_ignored",
            QByteArray(rootLine)
                + "garbage\n"
                  "95 31 8:17 / /media/kaputt rw,relatime shared:320\n"
                  "96 31 8:18 / /media/ohne-typ rw,relatime -\n\n",
            "/home/anna", {}, { { "/", u"/"_qs } } }),
    [](const testing::TestParamInfo<MountInfoCase> &info) { return std::string(info.param.name); });

struct HoldingCase
{
    const char *name;
    QByteArray path;
    // The root of the drive that must be found, with its closing "/" even where the path was given
    // without one.
    QByteArray expectedRoot;
};

void PrintTo(const HoldingCase &c, std::ostream *os)
{
    *os << c.name;
}

class DriveHolding : public testing::TestWithParam<HoldingCase>
{
};

TEST_P(DriveHolding, FindsTheLongestRootThatIsAPrefix)
{
    // The roots are nested on purpose: "/" is a prefix of each path in the table, and the stick
    // has another mount inside it. Taking the first match would always give "/", so the rows pass
    // only if the longest match is chosen.
    const Drives drives { { "/", u"/"_qs }, { "/home/", u"/home"_qs },
        { "/media/anna/STICK/", u"/media/anna/STICK"_qs },
        { "/media/anna/STICK/innen/", u"/media/anna/STICK/innen"_qs } };
    const auto drive = driveHolding(drives, GetParam().path);
    // Has to stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(drive.has_value());
    EXPECT_EQ(drive->root, GetParam().expectedRoot);
}

// The closing "/" of a root guards against names that merely begin alike: "/homework" does not
// start with "/home/" and falls back to "/", as does "/media/anna/STICK2". The one exception is a
// path that is the root without its separator, so "/home" still belongs to "/home/".
INSTANTIATE_TEST_SUITE_P(Paths, DriveHolding,
    testing::Values(HoldingCase { "the_root_itself", "/", "/" },
        HoldingCase { "folder_on_the_root", "/usr/share", "/" },
        HoldingCase { "folder_on_home", "/home/anna/Bilder", "/home/" },
        HoldingCase { "home_root_without_separator", "/home", "/home/" },
        HoldingCase { "home_root_with_separator", "/home/", "/home/" },
        HoldingCase { "name_sharing_a_prefix", "/homework", "/" },
        HoldingCase {
            "deepest_mount_wins", "/media/anna/STICK/innen/x", "/media/anna/STICK/innen/" },
        HoldingCase { "stick", "/media/anna/STICK/Fotos", "/media/anna/STICK/" },
        HoldingCase { "other_stick", "/media/anna/STICK2", "/" }),
    [](const testing::TestParamInfo<HoldingCase> &info) { return std::string(info.param.name); });

TEST(DriveHolding, NoneWhereNoRootIsAPrefix)
{
    // Without "/" in the list there is no fallback, so a path elsewhere gets no drive. An empty
    // list gives the same answer, even for "/".
    const Drives drives { { "/media/stick/", u"/media/stick"_qs } };
    EXPECT_FALSE(driveHolding(drives, "/home/anna").has_value());
    EXPECT_FALSE(driveHolding({}, "/").has_value());
}

// Runs against whatever is mounted on the machine, so it asserts rules and not a fixed list. The
// root can be demanded even in a container, because it is listed whether or not the table names
// it.
TEST(ReadDrives, TheRealTableStartsWithTheRoot)
{
    const auto drives = readDrives();
    ASSERT_TRUE(drives.ok());
    // front() on an empty vector is undefined, so an empty list must end the test before the next
    // line.
    ASSERT_FALSE(drives->empty());
    EXPECT_EQ(drives->front().root, "/");
    for (const Drive &drive : *drives) {
        EXPECT_TRUE(drive.root.endsWith('/')) << drive.root.constData();
        EXPECT_FALSE(drive.root.startsWith("/proc")) << drive.root.constData();
        EXPECT_FALSE(drive.root.startsWith("/sys")) << drive.root.constData();
        EXPECT_FALSE(drive.text.isEmpty());
    }
}

} // namespace
} // namespace tarvolin
