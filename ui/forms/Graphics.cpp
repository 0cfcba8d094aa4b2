#include "ui/forms/Graphics.h"

#include "common/routines_API.h"

#include <cstring>

namespace forms {

using namespace rtl;

namespace {

constexpr std::size_t kFileHeaderSize = 14; // BITMAPFILEHEADER
constexpr std::size_t kInfoHeaderSize = 12; // the smallest DIB header (BITMAPCOREHEADER)

std::int32_t ReadInt32(const TBytes& data, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | data[at + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(v);
}

bool IsBitmapFile(const TBytes& data) {
    return data.size() >= kFileHeaderSize + kInfoHeaderSize && data[0] == 'B' && data[1] == 'M';
}

} // namespace

COLORREF ColorToRGB(TColor color) {
    if ((color & 0xFF000000) == clSystemColor)
        return GetSysColor(static_cast<int>(color & 0xFF));
    return color & 0xFFFFFF;
}

TClassInfo& TPicture::StaticClass() {
    static TClassInfo info = DefineClass<TPicture>(
        "TPicture", TPersistent::StaticClass(), [](TClassBuilder<TPicture>& b) {
            b.Property("Data", &TPicture::Data, &TPicture::SetData);
        });
    return info;
}

void TPicture::SetData(const TBytes& data) {
    if (!data.empty() && !IsBitmapFile(data))
        throw EConvertError("The picture data is not a bitmap (.BMP) file");
    FData = data;
}

int TPicture::Width() const {
    if (Empty())
        return 0;
    // A core header stores 16-bit sizes, the later ones 32-bit.
    const std::int32_t headerSize = ReadInt32(FData, kFileHeaderSize);
    if (headerSize == 12)
        return FData[18] | (FData[19] << 8);
    return FData.size() >= 26 ? ReadInt32(FData, 18) : 0;
}

int TPicture::Height() const {
    if (Empty())
        return 0;
    const std::int32_t headerSize = ReadInt32(FData, kFileHeaderSize);
    if (headerSize == 12)
        return FData[20] | (FData[21] << 8);
    const std::int32_t h = FData.size() >= 26 ? ReadInt32(FData, 22) : 0;
    return h < 0 ? -h : h; // a negative height is a top-down bitmap
}

void TPicture::LoadFromFile(const std::string& path) {
    // Read through the system rather than a C++ file stream, whose locale machinery would add
    // half a megabyte to every setup program.
    TBytes data;
    bool read = false;
    const HANDLE file = CreateFileW(bw::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size{};
        if (GetFileSizeEx(file, &size) && size.QuadPart < (std::int64_t{1} << 30)) {
            data.resize(static_cast<std::size_t>(size.QuadPart));
            DWORD got = 0;
            read = ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) &&
                   got == data.size();
        }
        CloseHandle(file);
    }
    if (!read)
        throw Exception(Format("Cannot read the picture %s", path));
    if (!IsBitmapFile(data))
        throw EConvertError(Format("The picture %s is not a bitmap (.BMP) file", path));
    FData = std::move(data);
}

bool TPicture::LoadFromResource(HMODULE module, const wchar_t* name) {
    HRSRC info = FindResourceW(module, name, MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    HGLOBAL handle = info ? LoadResource(module, info) : nullptr;
    const auto* dib = static_cast<const std::uint8_t*>(handle ? LockResource(handle) : nullptr);
    const DWORD size = info ? SizeofResource(module, info) : 0;
    if (!dib || size < kInfoHeaderSize)
        return false;
    // A bitmap resource is the file without its file header: put one in front.
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    DWORD colors = 0;
    if (header->biSize >= sizeof(BITMAPINFOHEADER) && header->biBitCount <= 8)
        colors = header->biClrUsed ? header->biClrUsed : (1u << header->biBitCount);
    const DWORD bitsOffset = static_cast<DWORD>(kFileHeaderSize) + header->biSize + colors * 4 +
                             (header->biCompression == BI_BITFIELDS ? 12 : 0);
    TBytes data(kFileHeaderSize + size);
    const DWORD fileSize = static_cast<DWORD>(data.size());
    data[0] = 'B';
    data[1] = 'M';
    std::memcpy(&data[2], &fileSize, 4);
    std::memcpy(&data[10], &bitsOffset, 4);
    std::memcpy(&data[kFileHeaderSize], dib, size);
    FData = std::move(data);
    return true;
}

HBITMAP TPicture::CreateBitmap(bool transparent, TColor background) const {
    if (Empty())
        return nullptr;
    const auto* file = reinterpret_cast<const BITMAPFILEHEADER*>(FData.data());
    const auto* info = reinterpret_cast<const BITMAPINFO*>(FData.data() + kFileHeaderSize);
    if (file->bfOffBits >= FData.size())
        return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT,
                                    FData.data() + file->bfOffBits, info, DIB_RGB_COLORS);
    if (bitmap && transparent) {
        // Paint the background colour through a mask of the transparent colour.
        HDC image = CreateCompatibleDC(screen);
        HDC mask = CreateCompatibleDC(screen);
        const int w = Width(), h = Height();
        HBITMAP maskBitmap = ::CreateBitmap(w, h, 1, 1, nullptr);
        HGDIOBJ oldImage = SelectObject(image, bitmap);
        HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
        SetBkColor(image, GetPixel(image, 0, h - 1));
        BitBlt(mask, 0, 0, w, h, image, 0, 0, SRCCOPY); // transparent pixels white, others black
        HBRUSH brush = CreateSolidBrush(ColorToRGB(background));
        HGDIOBJ oldBrush = SelectObject(image, brush);
        SetBkColor(image, RGB(255, 255, 255));
        SetTextColor(image, RGB(0, 0, 0));
        BitBlt(image, 0, 0, w, h, mask, 0, 0, 0x00E20746); // the brush where the mask is white
        SelectObject(image, oldBrush);
        DeleteObject(brush);
        SelectObject(mask, oldMask);
        SelectObject(image, oldImage);
        DeleteObject(maskBitmap);
        DeleteDC(mask);
        DeleteDC(image);
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

} // namespace forms
