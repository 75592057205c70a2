#pragma once
// What the tests take from MuPDF's own writing side, independent of the
// converter's code: an encrypted copy of a PDF, and CCITT Group 4 coding.
#include <cstdint>
#include <string>
#include <vector>

// `pdf` saved again, AES-encrypted with user password `password`.
std::string EncryptPdf(const std::string& pdf, const std::string& password);
// A Group 4 stream (PDF defaults, K -1) of packed rows, 1 = black.
std::string CompressG4(const std::vector<uint8_t>& packedBlack, int width, int height);
