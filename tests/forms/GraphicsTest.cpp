#include "ui/forms/Graphics.h"

#include <gtest/gtest.h>

using forms::TPicture;

TEST(Picture, TheProgramsThemeBitmapLoadsAsABitmapFile) {
    TPicture picture;
    ASSERT_TRUE(picture.LoadFromResource(GetModuleHandleW(nullptr), L"INSTALLTHEME1"));
    EXPECT_EQ(picture.Width(), 117);
    EXPECT_EQ(picture.Height(), 290);
    // What was loaded is a complete .BMP file: Windows can read it back as one.
    const rtl::TBytes& data = picture.Data();
    ASSERT_GE(data.size(), 54u);
    EXPECT_EQ(data[0], 'B');
    EXPECT_EQ(data[1], 'M');
    const auto* file = reinterpret_cast<const BITMAPFILEHEADER*>(data.data());
    EXPECT_EQ(file->bfSize, data.size());
    EXPECT_EQ(file->bfOffBits, 54u); // 24 bits a pixel: no colour table
    EXPECT_FALSE(picture.LoadFromResource(GetModuleHandleW(nullptr), L"NOSUCHBITMAP"));
}

TEST(Picture, OnlyBitmapFilesAreTaken) {
    TPicture picture;
    EXPECT_THROW(picture.SetData({'P', 'N', 'G'}), rtl::EConvertError);
    EXPECT_TRUE(picture.Empty());
    picture.SetData({});
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_THROW(picture.LoadFromFile("Z:\\no\\such\\picture.bmp"), rtl::Exception);
}
