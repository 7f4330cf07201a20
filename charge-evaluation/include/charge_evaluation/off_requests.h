// The stored-data requests (class K_CTI_OFF): read and delete the charge records and the call
// list that the exchange keeps per unit. Their 16-bit value goes low byte first, unlike the
// other classes' values.
#pragma once
#include <cstdint>

#include "exchange_link/cti_frame.h"

inline constexpr unsigned char CTI_GET_OFF = CtiType(K_CTI_OFF, K_CTI_GET);           // 0xB0
inline constexpr unsigned char CTI_DEL_OFF = CtiType(K_CTI_OFF, K_CTI_DEL);           // 0xB3
inline constexpr unsigned char CTI_ANSWER_OFF = CTI_GET_OFF | CTI_ANSWER;             // 0xB8
inline constexpr unsigned char CTI_ERROR_OFF = CTI_ANSWER_OFF | CTI_ERROR;            // 0xBC
inline constexpr unsigned char CTI_DEL_ANSWER_OFF = CTI_DEL_OFF | CTI_ANSWER;         // 0xBB
inline constexpr unsigned char CTI_DEL_ERROR_OFF = CTI_DEL_ANSWER_OFF | CTI_ERROR;    // 0xBF

inline constexpr unsigned char OFF_ANRUFLISTE = 0x04;  // the stored call list
inline constexpr unsigned char OFF_GEBUEHREN = 0x0B;   // the stored charge records

inline constexpr std::uint16_t OFF_DELETE_ALL = 0xFFFF;

// The first record (entry) wanted, from 0; unit 0 is exchange A, 1 exchange B. 1 or 0.
int CtiGetOffItem0B(std::uint16_t start, std::uint8_t unit);
int CtiGetOffItem04(std::uint16_t start, std::uint8_t unit);
// Deletes the unit's store; every caller passes OFF_DELETE_ALL.
int CtiDelOffItem0B(std::uint16_t value, std::uint8_t unit);
int CtiDelOffItem04(std::uint16_t value, std::uint8_t unit);
