// The ISDN calls the shell makes and the connection record: they live in exchange-link, which
// the charge program shares.
#pragma once
#include "common/telb_book.h"
#include "exchange_link/cti_conn.h"
