// The address number of the customer barcode: the part of an address after its town, folded to digits,
// "-" and single letters, and the symbol data of postal code and number cut to the symbol's 20 characters.
#pragma once

#include "../AddressDic/AddressMaster.h"

#include <array>
#include <string>

namespace Barcode {

// The address number of a decoded address; dic (may be null) names the town of the 7-digit postal code.
std::string AddressNumber(const AddressMaster::Dictionary* dic, std::string_view postal,
                          const std::u32string& address);
// Whether the 7-digit postal code is only ever a municipality's representative one (its entries name no
// town: the places not listed elsewhere), for which no customer barcode is given. False without dic.
bool RepresentativeCode(const AddressMaster::Dictionary* dic, std::string_view postal);
// Values of the symbol characters: 0-9 the digits, 10 "-", 11-18 the control codes CC1-CC8.
constexpr int SymbolHyphen = 10;
constexpr int SymbolCC1 = 11;
constexpr int SymbolPadding = 14; // CC4
constexpr int SymbolPlaces = 20;

// The 20 symbol characters of postal code and address number. A letter takes two places, its control code
// and a digit; when only the control code fits in the last place, the control code stands there alone.
// Places left over hold CC4.
std::array<int, SymbolPlaces> SymbolValues(std::string_view postal, std::string_view number);

} // namespace Barcode
