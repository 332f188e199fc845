#pragma once
// Named addresses of the configuration image that more than one place needs.  Field-level
// addresses of the window's controls live in the field table (field_table.cpp) instead.

namespace qrv47::addr {

inline constexpr int kSignature = 0x000;        // 4 bytes 55 AA AA 55
inline constexpr int kPersonalMemory = 0x00A;   // 1/16 KB
inline constexpr int kMailDropHistory = 0x00F;  // fourteen bytes, depth + 1
inline constexpr int kMailDropMemory = 0x01E;   // fourteen bytes, 1/16 KB
inline constexpr int kDisplayCapcode2 = 0x02F;  // two bytes each for capcodes 2, 3, 4
inline constexpr int kDisplayCapcode56 = 0x035;
inline constexpr int kFeatureSwitches = 0x036;
inline constexpr int kMailDropMap = 0x037;
inline constexpr int kPagerCharset = 0x03A;     // bits 0-3
inline constexpr int kLogoSwitch = 0x03B;       // bits 0-1
inline constexpr int kLockout = 0x03C;         // bits 0-3
inline constexpr int kOutOfService = 0x03D;    // bits 1-3
inline constexpr int kPromptLanguage = 0x03E;   // bits 0-3
inline constexpr int kLogoLanguage = 0x03F;     // bits 0-3
inline constexpr int kMenuList = 0x0C0;        // seven bytes
inline constexpr int kPersonalAlert = 0x0D0;
inline constexpr int kMailDropAlert = 0x0D1;   // fourteen bytes
inline constexpr int kContrast = 0x0E9;
inline constexpr int kEnableCapcode1 = 0x0ED;   // bits 0-3, A = bit 0
inline constexpr int kDisplayCapcode1 = 0x0EE;  // two bytes
inline constexpr int kAlertTone = 0x0F7;
inline constexpr int kPushKeyLamp = 0x35A;
inline constexpr int kTypeCapcode1 = 0x35C;     // four bytes, A to D
inline constexpr int kCapcodes = 0x360;         // six slots of three bytes
inline constexpr int kCapcodeSlotSize = 3;
inline constexpr int kBaudTiming = 0x372;       // two bytes
inline constexpr int kBaudCode = 0x375;         // bits 4-5
inline constexpr int kDiscardErrorTiming = 0x376;
inline constexpr int kAccessCode = 0x37C;       // four decimal digits
inline constexpr int kAccessCodeDigits = 4;
inline constexpr int kBatteryGauge = 0x380;    // copy of Low, then Low, Med, High
inline constexpr int kEnablePriority = 0x38C;   // capcodes 2, 3, 4
inline constexpr int kPriorityCapcode1 = 0x38F; // bits 7-4; capcode 5 bit 1, capcode 6 bit 2
inline constexpr int kFrequency = 0x390;        // seven decimal digits
inline constexpr int kFrequencyDigits = 7;
inline constexpr int kSpacingCode = 0x397;
inline constexpr int kPllR = 0x398;             // three bytes, big-endian
inline constexpr int kPllN = 0x39B;             // three bytes, big-endian
inline constexpr int kTypeCapcode2 = 0x3A0;     // four bytes each for capcodes 2, 3, 4
inline constexpr int kTypeCapcode56 = 0x3AC;    // one byte each
inline constexpr int kWriteMarker = 0x3E0;
inline constexpr int kIdentity = 0x3E1;         // model 5, PCB 4, software 5 characters
inline constexpr int kIdentityLength = 14;
inline constexpr int kModelName = 0x3E1;
inline constexpr int kModelNameLength = 5;
inline constexpr int kStatusText = 0x3F0;       // eight characters
inline constexpr int kSynthMarker = 0x3F8;      // 0xAA for the GP(RoHS) synthesiser

inline constexpr unsigned char kGpSynthMarker = 0xAA;
inline constexpr unsigned char kOtherSynthMarker = 0xFF;
inline constexpr const char* kModelNameText = "QRV47";

}  // namespace qrv47::addr
