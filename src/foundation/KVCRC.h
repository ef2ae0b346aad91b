#pragma once

#include <cstdint>

// The checksums of the device protocols.

// CRC-8/MAXIM (Dallas 1-Wire): polynomial 0x31 processed reflected (0x8C),
// initial value 0, no final XOR; "123456789" gives 0xA1. Covers the user
// identifier in binding and the band's user record. A null pointer or a
// length of 0 or less answers 0.
int KVCRC8(const uint8_t* data, int32_t length);

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no
// reflection, no final XOR; "123456789" gives 0x29B1. Covers firmware images
// and blocks. A null pointer or a length of 0 or less answers 0xFFFF.
uint16_t KVCRC16(const uint8_t* data, int32_t length);
