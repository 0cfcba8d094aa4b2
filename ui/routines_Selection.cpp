#include "ui/routines_Selection.h"

namespace bw {

std::string BrowserStartPath(const std::string& path,
                             const std::function<bool(const std::string&)>& directoryExists) {
    const std::size_t first = path.find_first_not_of(' ');
    std::string dir = first == std::string::npos
                          ? std::string()
                          : path.substr(first, path.find_last_not_of(' ') - first + 1);
    while (!dir.empty() && !directoryExists(dir)) {
        const std::size_t cut = dir.rfind('\\');
        dir.erase(cut == std::string::npos ? 0 : cut);
    }
    if (dir.empty())
        return dir;
    if (dir.size() > 3) {
        if (dir.back() == '\\')
            dir.pop_back();
    } else if (dir.back() != '\\') {
        dir += '\\';
    }
    return dir;
}

std::string FormatThousands(long long value, const std::string& separator) {
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return negative ? "-" + text : text;
}

void TDriveTable::Add(const std::string& path, long long bytes) {
    if (path.empty())
        return;
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return; // a network path ("\\server\share") or no drive at all
    for (TDriveSpace& drive : FDrives)
        if (drive.Letter == letter) {
            drive.Required += bytes;
            return;
        }
    TDriveSpace drive;
    drive.Letter = letter;
    drive.Required = bytes;
    drive.Free = FFreeOf(letter - 'A' + 1);
    FDrives.push_back(drive);
}

int DrivePanelHeight(int driveCount) {
    return driveCount > 2 ? 61 : 18 * driveCount + 25;
}

std::vector<TColumnRow> ColumnRows(const std::vector<TNodeRow>& nodes, int clientHeight) {
    std::vector<TColumnRow> rows;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TNodeRow& node = nodes[i];
        if (!node.Shown || node.Top < 0)
            continue;
        if (node.Top >= clientHeight)
            break;
        rows.push_back({static_cast<int>(i), node.Top, node.Height});
    }
    return rows;
}

} // namespace bw
