// The host layer: the operating-system services the viewer rests on.
//
// One interface, two backends chosen at link time: platform_sdl.cpp (a real
// window) and platform_headless.cpp (no display; scripted input, captured
// frames, scripted requester answers, a simulated clock). The drawing-port
// operations on memory bitmaps (rastport.cpp) are shared by both.
//
// Names follow the services the program was written against, so that every
// call site reads as it does in the program's description.
#pragma once
#include <cstddef>
#include <cstdint>

namespace os {

// ---- records the program reads or writes --------------------------------

// An 8-bit chunky bitmap: width * height bytes, row pitch = width.
struct BitMap {
    int32_t width;
    int32_t height;
    uint8_t* pixels;
};

struct IntuiMessage {
    uint32_t Class;
    uint16_t Code;
    int16_t MouseX;
    int16_t MouseY;
};

// Message classes.
constexpr uint32_t IDCMP_MOUSEBUTTONS = 0x00000008;
constexpr uint32_t IDCMP_MOUSEMOVE = 0x00000010;
constexpr uint32_t IDCMP_RAWKEY = 0x00000400;
constexpr uint32_t IDCMP_DELTAMOVE = 0x00100000;
constexpr uint32_t IDCMP_VANILLAKEY = 0x00200000;

// Button codes.
constexpr uint16_t SELECTDOWN = 0x68;
constexpr uint16_t SELECTUP = 0xE8;
constexpr uint16_t MENUDOWN = 0x69;
constexpr uint16_t MENUUP = 0xE9;
constexpr uint16_t MIDDLEDOWN = 0x6A;
constexpr uint16_t MIDDLEUP = 0xEA;

// Raw key codes of the cursor keys (a release has bit 7 set).
constexpr uint16_t RAWKEY_CURSOR_UP = 0x4C;
constexpr uint16_t RAWKEY_CURSOR_DOWN = 0x4D;
constexpr uint16_t RAWKEY_CURSOR_RIGHT = 0x4E;
constexpr uint16_t RAWKEY_CURSOR_LEFT = 0x4F;
constexpr uint16_t RAWKEY_RELEASE = 0x80;

struct ViewPort;  // defined by the backend
struct MsgPort;   // defined by the backend
struct Library;   // defined by the backend

struct Screen {
    os::ViewPort* ViewPort;
};

struct Window {
    os::MsgPort* UserPort;
};

struct ScreenBuffer {
    BitMap* sb_BitMap;
};

// Drawing modes.
constexpr uint8_t JAM1 = 0;
constexpr uint8_t JAM2 = 1;

// The drawing port, owned by the program.
struct RastPort {
    os::BitMap* BitMap;
    uint8_t FgPen;
    uint8_t BgPen;
    uint8_t DrawMode;
    int32_t cp_x;  // pen position; cp_y is the text baseline
    int32_t cp_y;
};

struct TimeVal {
    uint32_t tv_secs;
    uint32_t tv_micro;
};

// ---- tags, as records ------------------------------------------------------

constexpr uint32_t OSCAN_TEXT = 1;

struct TextAttr {
    const char* ta_Name;
    uint16_t ta_YSize;
    uint8_t ta_Style;
    uint8_t ta_Flags;
};
constexpr uint8_t FPF_ROMFONT = 0x01;

struct ScreenTags {
    uint32_t SA_DisplayID;
    uint32_t SA_Overscan;
    int32_t SA_Width;
    int32_t SA_Height;
    int32_t SA_Depth;
    bool SA_AutoScroll;
    const uint16_t* SA_Pens;
    const char* SA_Title;
    bool SA_ShowTitle;
    bool SA_Quiet;
    bool SA_Interleaved;
    const TextAttr* SA_Font;
};

struct WindowTags {
    bool WA_Borderless;
    bool WA_Backdrop;
    uint32_t WA_IDCMP;
    bool WA_NoCareRefresh;
    bool WA_Activate;
    bool WA_SmartRefresh;
    Screen* WA_CustomScreen;
    bool WA_RMBTrap;
    bool WA_ReportMouse;
};

constexpr uint32_t SB_SCREEN_BITMAP = 1;

// Requesters.
struct FileRequestTags {
    bool ASLFR_DoPatterns;
    const char* ASLFR_TitleText;
    const char* ASLFR_InitialFile;
};

struct ScreenModeRequestTags {
    bool ASLSM_DoWidth;
    bool ASLSM_DoHeight;
    bool ASLSM_DoOverscanType;
};

constexpr std::size_t requester_string_size = 1024;

struct FileRequester {
    const char* fr_Drawer;  // valid until FreeAslRequest
    const char* fr_File;
};

struct ScreenModeRequester {
    uint32_t sm_DisplayID;
    int32_t sm_DisplayWidth;
    int32_t sm_DisplayHeight;
};

// ---- display modes ---------------------------------------------------------
//   0            window at the largest whole-number scale that fits the desktop
//   1 .. 8       window at that fixed scale
//   0x00010000   full screen, letterboxed
// or-ed flags: 0x00100000 paces presentation to 50 Hz, 0x00200000 to 60 Hz.
// Any other identifier opens like 0.
constexpr uint32_t MODE_FULLSCREEN = 0x00010000;
constexpr uint32_t MODE_PACE_50 = 0x00100000;
constexpr uint32_t MODE_PACE_60 = 0x00200000;
constexpr int32_t min_frame_side = 16;
constexpr int32_t max_frame_side = 4096;

// ---- exec --------------------------------------------------------------------

// Opens "graphics.library", "intuition.library", "lowlevel.library" or
// "asl.library": checks that the host part is present and usable; does not
// connect to the display. nullptr when it is not.
Library* OpenLibrary(const char* name, uint32_t version);
void CloseLibrary(Library* library);

// The next pending message, or nullptr. A taken message stays valid until
// ReplyMsg.
IntuiMessage* GetMsg(MsgPort* port);
void ReplyMsg(IntuiMessage* message);

// ---- intuition -------------------------------------------------------------

Screen* OpenScreenTags(const ScreenTags& tags);
void CloseScreen(Screen* screen);
Window* OpenWindowTags(const WindowTags& tags);
void CloseWindow(Window* window);
ScreenBuffer* AllocScreenBuffer(Screen* screen, BitMap* bitmap, uint32_t flags);
void FreeScreenBuffer(Screen* screen, ScreenBuffer* buffer);
// Non-zero when the buffer will be shown; 0 when refused (nothing changes).
int32_t ChangeScreenBuffer(Screen* screen, ScreenBuffer* buffer);
void SetPointer(Window* window, const uint16_t* data, int32_t height, int32_t width,
                int32_t x_offset, int32_t y_offset);

// ---- graphics --------------------------------------------------------------

void InitRastPort(RastPort* port);
void SetAPen(RastPort* port, uint8_t pen);
void SetBPen(RastPort* port, uint8_t pen);
void SetDrMd(RastPort* port, uint8_t mode);
void Move(RastPort* port, int32_t x, int32_t y);
// Draws count characters with the 8x8 font, the cell's top 6 rows above the
// baseline; clipped to the bitmap. Advances the pen by 8 per character.
void Text(RastPort* port, const char* text, int32_t count);
void WriteChunkyPixels(RastPort* port, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       const uint8_t* array, int32_t bytes_per_row);
// table: word 0 = count << 16 | first register, then 32-bit left-justified
// red, green, blue per colour, then a 0 terminator.
void LoadRGB32(ViewPort* viewport, const uint32_t* table);
void WaitTOF();

// ---- asl -------------------------------------------------------------------

FileRequester* AllocAslRequestTags(const FileRequestTags& tags);
ScreenModeRequester* AllocAslRequestTags(const ScreenModeRequestTags& tags);
// Returns when the user closes the requester; true for OK, false for Cancel.
bool AslRequest(FileRequester* requester);
bool AslRequest(ScreenModeRequester* requester);
void FreeAslRequest(FileRequester* requester);
void FreeAslRequest(ScreenModeRequester* requester);

// ---- runtime -----------------------------------------------------------------

void gettimeofday(TimeVal* now);

}  // namespace os
