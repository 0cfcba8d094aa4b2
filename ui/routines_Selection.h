// The arithmetic of the folder and component selection pages, apart from any window: the folder
// a browser starts on, the drive table that weighs the selected groups against each drive's free
// space, the rows of the check-box and size columns beside the group tree, and byte counts as
// the pages show them. It builds natively too, so that it is tested without a display.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bw {

// Path cut back to its longest prefix that is an existing directory (blanks trimmed first; each
// step drops the last "\" and what follows it), with a trailing "\" on a root such as "C:" and
// none on a longer path; empty when nothing of it exists.
std::string BrowserStartPath(const std::string& path,
                             const std::function<bool(const std::string&)>& directoryExists);

// Value as a whole number with Separator between groups of three digits: 1234567 gives
// "1,234,567" with ",".
std::string FormatThousands(long long value, const std::string& separator);

// One drive of the drive table: the bytes the selected groups need there and the bytes free.
struct TDriveSpace {
    char Letter = 'A';
    long long Required = 0;
    long long Free = 0;
    // The groups need as much as is free, or more.
    bool Short() const { return Required >= Free; }
};

// The drives the groups' destinations name, in the order they were first named. There is a
// record for each drive letter A to Z at most; the sums are 64-bit, so no number of groups
// overflows them.
class TDriveTable {
public:
    // FreeOf answers the free bytes of a drive by its number (A = 1, B = 2, ...).
    explicit TDriveTable(std::function<long long(int drive)> freeOf) : FFreeOf(std::move(freeOf)) {}

    // Adds Bytes to the drive that Path (a full destination directory) lies on. An empty path, a
    // network path beginning with "\" and a path that does not begin with a drive letter count on
    // no drive. The free bytes of a drive are asked for once, when it is first named.
    void Add(const std::string& path, long long bytes);
    void Clear() { FDrives.clear(); }
    const std::vector<TDriveSpace>& Drives() const { return FDrives; }

private:
    std::function<long long(int drive)> FFreeOf;
    std::vector<TDriveSpace> FDrives;
};

// The height at 96 DPI of the panel that holds the drive list: a header and up to two rows, and
// a scrolling list of three rows beyond that.
int DrivePanelHeight(int driveCount);

// A node of the group tree as the tree shows it now: whether every parent is expanded, and its
// row's top and height in the tree's client area.
struct TNodeRow {
    bool Shown = false;
    int Top = 0;
    int Height = 0;
};

// A row of the columns beside the tree: the node it stands for, its top and height.
struct TColumnRow {
    int Node = 0;
    int Top = 0;
    int Height = 0;
    bool operator==(const TColumnRow& o) const {
        return Node == o.Node && Top == o.Top && Height == o.Height;
    }
};

// The rows the check-box and size columns show beside a tree ClientHeight high whose nodes, in
// display order, are Nodes: one for every shown node from the first row at or below the top of
// the tree to the last row that begins inside it.
std::vector<TColumnRow> ColumnRows(const std::vector<TNodeRow>& nodes, int clientHeight);

} // namespace bw
