/*
 * Compresses a whole byte string to gzip in one deflate call, and expands a gzip or zlib stream in
 * 16 KiB pieces. Any zlib failure or cut-short stream raises EMotorDFeException. The Deflate and
 * Inflate holders end their zlib stream on every exit, including those throws.
 */
#include "engine/Compactacao.h"

#include "engine/EMotorDFeException.h"

#include <zlib.h>

#include <memory>

namespace varmet::engine {

namespace {

// In zlib, adding 16 to the 15-bit window makes deflate write a gzip header and trailer; adding 32
// makes inflate detect gzip or zlib from the header.
constexpr int kGZip = 15 + 16;       // window bits: gzip wrapper
constexpr int kAutomatico = 15 + 32; // window bits: gzip or zlib header, detected

struct Deflate {
    z_stream z{};
    ~Deflate() { deflateEnd(&z); }
};
struct Inflate {
    z_stream z{};
    ~Inflate() { inflateEnd(&z); }
};

void Entrada(z_stream& z, std::string_view dados) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = static_cast<uInt>(dados.size());
}

} // namespace

std::string CompactarGZip(std::string_view dados) {
    Deflate d;
    if (deflateInit2(&d.z, Z_BEST_COMPRESSION, Z_DEFLATED, kGZip, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw EMotorDFeException("Erro ao compactar os dados");
    }
    Entrada(d.z, dados);
    // deflateBound is the worst-case compressed size, so a single Z_FINISH call must reach
    // Z_STREAM_END; any other result is treated as failure.
    std::string saida(deflateBound(&d.z, static_cast<uLong>(dados.size())), '\0');
    d.z.next_out = reinterpret_cast<Bytef*>(saida.data());
    d.z.avail_out = static_cast<uInt>(saida.size());
    if (deflate(&d.z, Z_FINISH) != Z_STREAM_END) {
        throw EMotorDFeException("Erro ao compactar os dados");
    }
    // The buffer was sized for the worst case, so it is cut down to the bytes actually written.
    saida.resize(d.z.total_out);
    return saida;
}

std::string DescompactarGZip(std::string_view dados) {
    Inflate i;
    if (inflateInit2(&i.z, kAutomatico) != Z_OK) {
        throw EMotorDFeException("Erro ao descompactar os dados");
    }
    Entrada(i.z, dados);
    std::string saida;
    char bloco[16384];
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        i.z.next_out = reinterpret_cast<Bytef*>(bloco);
        i.z.avail_out = sizeof bloco;
        r = inflate(&i.z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END) {
            throw EMotorDFeException("Erro ao descompactar os dados");
        }
        // Only the bytes inflate filled are appended: the block size minus what is left in
        // avail_out.
        saida.append(bloco, sizeof bloco - i.z.avail_out);
        // Input used up with output space to spare but no stream end means the data stop before
        // the gzip trailer.
        if (r == Z_OK && i.z.avail_in == 0 && i.z.avail_out != 0) {
            throw EMotorDFeException("Erro ao descompactar os dados");
        }
    }
    return saida;
}

} // namespace varmet::engine
