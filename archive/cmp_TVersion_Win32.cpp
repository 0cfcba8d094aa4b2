// Version resources through the system's version API (version.dll), wide functions throughout.
#include "archive/cmp_TVersion.h"

#include <vector>

#include <windows.h>

namespace bw {

namespace {

std::wstring Wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

class TWinVersionData : public TVersionData {
public:
    explicit TWinVersionData(std::vector<BYTE> block) : FBlock(std::move(block)) {}

    bool FixedFileInfo(TFixedFileInfo& info) const override {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(FBlock.data(), L"\\", &value, &length) ||
            length < sizeof(VS_FIXEDFILEINFO))
            return false;
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        info.FileVersionMS = fixed->dwFileVersionMS;
        info.FileVersionLS = fixed->dwFileVersionLS;
        info.ProductVersionMS = fixed->dwProductVersionMS;
        info.ProductVersionLS = fixed->dwProductVersionLS;
        info.FileOS = fixed->dwFileOS;
        info.FileType = fixed->dwFileType;
        info.FileSubtype = fixed->dwFileSubtype;
        return true;
    }

    bool QueryValue(const std::string& key, std::string& value) const override {
        void* text = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(FBlock.data(), Wide(key).c_str(), &text, &length) || !text)
            return false;
        const auto* w = static_cast<const wchar_t*>(text);
        const int chars = lstrlenW(w);
        const int n = WideCharToMultiByte(CP_UTF8, 0, w, chars, nullptr, 0, nullptr, nullptr);
        value.assign(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, w, chars, value.data(), n, nullptr, nullptr);
        return true;
    }

private:
    std::vector<BYTE> FBlock;
};

} // namespace

std::unique_ptr<TVersionData> LoadVersionData(const std::string& fileName) {
    if (!MayHoldVersionResource(fileName))
        return nullptr;
    const std::wstring name = Wide(fileName);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &handle);
    if (size == 0)
        return nullptr;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(name.c_str(), 0, size, block.data()))
        return nullptr;
    return std::make_unique<TWinVersionData>(std::move(block));
}

} // namespace bw
