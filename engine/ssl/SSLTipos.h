#pragma once

namespace varmet::engine {

// Back-end families of the certificate facade. The names and order are those of the program's
// settings; on this platform every choice other than "none" selects the OpenSSL certificate
// store, the libcurl HTTPS client and the xmlsec1 signer (xsXmlSec excepted, see TDFeSSL).
enum class TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomIndy, libCustom, libWinCrypt };
enum class TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum class TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum class TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };

// TLS protocol choice. TLS 1.2 is the floor whatever is chosen: the older protocols (and SSH)
// are not offered.
enum class TSSLType {
    LT_all,
    LT_SSLv2,
    LT_SSLv3,
    LT_TLSv1,
    LT_TLSv1_1,
    LT_TLSv1_2,
    LT_TLSv1_3,
    LT_SSHv2
};

enum class TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum class TSSLHashOutput { outHexa, outBase64, outBinary };
enum class TSSLStoreLocation { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
enum class TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };

} // namespace varmet::engine
