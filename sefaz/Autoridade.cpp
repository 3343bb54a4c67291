// The offline authority's rules, service by service.

#include "sefaz/Autoridade.h"

#include "engine/Compactacao.h"
#include "engine/ssl/AssinaturaXml.h"
#include "engine/ssl/detail/OpenSSLPtr.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/Leitor.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

namespace varmet::sefaz {

namespace {

// kVerAplic fills the verAplic element of every answer. kDeclaracao is prefixed to documents
// handed to schema validation.
constexpr const char* kVerAplic = "VARMET-SEFAZ-1.0";
constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Status codes and reasons of the answers.
constexpr const char* kMotivoSchema = "Rejeição: Falha no Schema XML";
// The environment reason is shared by every service that compares tpAmb with opcoes_.tpAmb. The
// stoppage reason always goes with status 108.
constexpr const char* kMotivoAmbiente = "Rejeição: Tipo do ambiente informado diverge do Ambiente de recebimento";
constexpr const char* kMotivoParalisado = "Serviço Paralisado Momentaneamente (curto prazo)";

// Escapes the four characters that would break element text built by concatenation. Apostrophes
// and all other bytes pass unchanged, so UTF-8 text is kept. For example, "A&B" becomes "A&amp;B".
std::string Escapar(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (const char c : s) {
        switch (c) {
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '&': r += "&amp;"; break;
        case '"': r += "&quot;"; break;
        default: r += c;
        }
    }
    return r;
}

// Only the value is escaped; tag names are literals from the callers. For example, E("cStat",
// "100") gives "<cStat>100</cStat>".
std::string E(const std::string& tag, const std::string& valor) {
    return "<" + tag + ">" + Escapar(valor) + "</" + tag + ">";
}

// The content is inserted unescaped, since it is already made of E elements.
std::string Raiz(const std::string& tag, const std::string& conteudo) {
    return "<" + tag + " versao=\"3.00\" xmlns=\"" + kNameSpaceMDFe + "\">" + conteudo + "</" + tag + ">";
}

std::string Zeros(long long valor, int digitos) {
    char buf[32];
    // The width is a minimum, not a cut: Zeros(7, 2) gives "07", while Zeros(123, 2) gives "123".
    std::snprintf(buf, sizeof buf, "%0*lld", digitos, valor);
    return buf;
}

// A reason fits the layout's 255 characters, cut at a character boundary.
std::string Motivo(std::string texto) {
    // Schema validator messages can contain line breaks and tabs; these become spaces so the
    // reason stays on one line.
    for (char& c : texto) {
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    }
    if (texto.size() > 255) {
        // texto[255] is the first byte to drop. Stepping back over continuation bytes (10xxxxxx)
        // moves the cut to the start of a character that would otherwise be split. For example, a
        // two-byte "ç" at bytes 254–255 gives fim 254 and a 254-byte result.
        std::size_t fim = 255;
        while (fim > 0 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) --fim;
        texto.resize(fim);
    }
    return texto;
}

std::string Aparar(const std::string& s) {
    // Trims spaces, tabs, CR and LF at both ends. An empty or all-whitespace string gives an empty
    // result.
    const auto i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return {};
    return s.substr(i, s.find_last_not_of(" \t\r\n") - i + 1);
}

int Inteiro(const std::string& s) {
    try {
        // Parses a leading number and maps any failure, out of range included, to 0. So "" gives 0
        // and "12x" gives 12; a missing field then compares as 0.
        return std::stoi(s);
    } catch (const std::exception&) {
        return 0;
    }
}

// The CNPJ base compared between signer, issuer and key. An input shorter than eight characters
// comes back whole.
std::string Raiz8(const std::string& cnpj) { return cnpj.substr(0, 8); }

// The element `tag` of the text (from "<tag" to its end tag), empty when absent.
std::string Elemento(const std::string& xml, const std::string& tag) {
    // Returns the first occurrence, from its opening tag to the first matching end tag found after
    // it.
    const auto ini = xml.find("<" + tag);
    if (ini == std::string::npos) return {};
    const std::string fimTag = "</" + tag + ">";
    // The end tag is searched from the opening, so an end tag of the same name appearing earlier
    // in the text is not taken.
    const auto fim = xml.find(fimTag, ini);
    if (fim == std::string::npos) return {};
    return xml.substr(ini, fim + fimTag.size() - ini);
}

// A child element re-rooted as a document of its own in the MDF-e namespace, as the layout
// validates a modal part or an event detail.
std::string DocumentoProprio(const std::string& elemento, const std::string& tag) {
    std::string doc = elemento;
    // The namespace is added only when the opening tag lacks one; an xmlns found after the first
    // '>' belongs to a child. The insert at 1 + tag.size() lands right after "<tag":
    // "<rodo><x/></rodo>" becomes "<rodo xmlns=\"…\"><x/></rodo>". This needs elemento to start
    // with "<tag".
    if (doc.find("xmlns=") == std::string::npos || doc.find("xmlns=") > doc.find('>'))
        doc.insert(1 + tag.size(), std::string(" xmlns=\"") + kNameSpaceMDFe + "\"");
    return kDeclaracao + doc;
}

std::string LerArquivo(const std::string& caminho) {
    // Reads the whole file as bytes, with no line-ending translation.
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// The outcome of one manifest: cStat and xMotivo as handed back to the caller, and protMDFe, which
// is stored in a batch or appended to a synchronous reply.
struct Autoridade::Avaliacao {
    int cStat = 0;
    std::string xMotivo;
    std::string protMDFe; // the protocol element (authorised or rejected)
};

Autoridade::Autoridade(Estado& estado, OpcoesAutoridade opcoes)
    : estado_(estado), opcoes_(std::move(opcoes)) {
    // acClientes arrives as a file path and is replaced by that file's contents, which is what the
    // signature checks later receive. An empty path stays empty.
    if (!opcoes_.acClientes.empty()) opcoes_.acClientes = LerArquivo(opcoes_.acClientes);
}

std::string Autoridade::Agora() {
    // An injected clock wins. Otherwise UTC is shifted back three hours and labelled -03:00, so
    // the time text and the offset agree.
    const mdfe::DateTime agora =
        opcoes_.agora ? opcoes_.agora() : mdfe::DateTime::nowUtc().addHours(-3);
    return agora.toIso() + "-03:00";
}

std::string Autoridade::NovoProtocolo(int cUF) {
    // The protocol is "9", the UF in two digits, two year digits (characters 2–3 of Agora's
    // "YYYY-…"), and the "protocolo" counter in ten digits, 15 characters in all. For example, cUF
    // 35 and counter 12 give "935", then the year digits, then "0000000012".
    const std::string ano = Agora().substr(2, 2);
    return "9" + Zeros(cUF, 2) + ano + Zeros(estado_.Proximo("protocolo"), 10);
}

std::string Autoridade::ErroDeSchema(const std::string& xml, const std::string& arquivoSchema) {
    std::string erro;
    // The schema file is looked up under opcoes_.schemas. Success returns empty, which callers
    // test with empty(). Otherwise the first line of the validator's error is trimmed, placed
    // after the schema rejection text and cut by Motivo.
    if (validador_.Validar(xml, (opcoes_.schemas / arquivoSchema).string(), erro)) return {};
    const auto linha = erro.find_first_of("\r\n");
    return Motivo(std::string(kMotivoSchema) + " - " + Aparar(erro.substr(0, linha)));
}

Atendimento Autoridade::Atender(const Pedido& p) {
    // The Paralisado option takes precedence over every service, so no request is validated,
    // counted or recorded.
    if (opcoes_.falha == Falha::Paralisado) return Paralisado(p);
    switch (p.servico) {
    case Servico::StatusServico: return StatusServico(p);
    case Servico::Recepcao: return Recepcao(p);
    case Servico::RecepcaoSinc: return RecepcaoSinc(p);
    case Servico::RetRecepcao: return RetRecepcao(p);
    case Servico::Consulta: return Consulta(p);
    case Servico::Evento: return Evento(p);
    case Servico::ConsNaoEnc: return ConsNaoEnc(p);
    }
    // A servico value outside the enum gets an empty Atendimento.
    return {};
}

namespace {

// Reads tpAmb from the element last extracted by the reader. A missing value reads as 0.
int AmbienteDe(mdfe::TLeitor& l) { return Inteiro(l.rTexto("tpAmb")); }

// With ufAntes, cUF follows tpAmb (retEnviMDFe, retMDFe); otherwise it follows xMotivo. The reason
// always passes through Motivo.
std::string Cabecalho(int tpAmb, int cUF, int cStat, const std::string& xMotivo, bool ufAntes) {
    const std::string amb = E("tpAmb", std::to_string(tpAmb));
    const std::string uf = E("cUF", Zeros(cUF, 2));
    const std::string resto = E("verAplic", kVerAplic) + E("cStat", std::to_string(cStat)) +
                              E("xMotivo", Motivo(xMotivo));
    return ufAntes ? amb + uf + resto : amb + resto + uf;
}

} // namespace

Atendimento Autoridade::Paralisado(const Pedido& p) {
    const int uf = p.cUF > 0 ? p.cUF : 43;
    const int amb = opcoes_.tpAmb;
    std::string doc;
    switch (p.servico) {
    case Servico::StatusServico:
        doc = Raiz("retConsStatServMDFe", Cabecalho(amb, uf, 108, kMotivoParalisado, false) +
                                              E("dhRecbto", Agora()));
        break;
    case Servico::Recepcao:
        doc = Raiz("retEnviMDFe", Cabecalho(amb, uf, 108, kMotivoParalisado, true));
        break;
    case Servico::RecepcaoSinc:
        doc = Raiz("retMDFe", Cabecalho(amb, uf, 108, kMotivoParalisado, true));
        break;
    case Servico::RetRecepcao: {
        mdfe::TLeitor l;
        l.setArquivo(p.mensagem);
        std::string nRec = l.rTexto("nRec");
        // The receipt is echoed only when it has 15 characters; otherwise fifteen zeros are sent.
        if (nRec.size() != 15) nRec = std::string(15, '0');
        doc = Raiz("retConsReciMDFe", E("tpAmb", std::to_string(amb)) + E("verAplic", kVerAplic) +
                                          E("nRec", nRec) + E("cStat", "108") +
                                          E("xMotivo", kMotivoParalisado) + E("cUF", Zeros(uf, 2)));
        break;
    }
    case Servico::Consulta:
        doc = Raiz("retConsSitMDFe", Cabecalho(amb, uf, 108, kMotivoParalisado, false));
        break;
    case Servico::Evento:
        doc = Raiz("retEventoMDFe", "<infEvento>" + E("tpAmb", std::to_string(amb)) +
                                        E("verAplic", kVerAplic) + E("cOrgao", Zeros(uf, 2)) +
                                        E("cStat", "108") + E("xMotivo", kMotivoParalisado) +
                                        "</infEvento>");
        break;
    case Servico::ConsNaoEnc:
        doc = Raiz("retConsMDFeNaoEnc", Cabecalho(amb, uf, 108, kMotivoParalisado, false));
        break;
    }
    // Whatever the service, the caller gets 108 and the stoppage reason.
    return {doc, 108, kMotivoParalisado};
}

Atendimento Autoridade::StatusServico(const Pedido& p) {
    const int uf = p.cUF > 0 ? p.cUF : 43;
    int cStat = 107;
    // The schema is checked first. The environment is read only when the schema passes, so an
    // invalid message never yields 252.
    std::string motivo = ErroDeSchema(p.mensagem, "consStatServMDFe_v3.00.xsd");
    if (!motivo.empty()) {
        cStat = 215;
    } else {
        mdfe::TLeitor l;
        l.setArquivo(p.mensagem);
        l.rExtrai(1, "consStatServMDFe");
        if (AmbienteDe(l) != opcoes_.tpAmb) {
            cStat = 252;
            motivo = kMotivoAmbiente;
        } else {
            motivo = "Serviço em Operação";
        }
    }
    std::string corpo = Cabecalho(opcoes_.tpAmb, uf, cStat, motivo, false) + E("dhRecbto", Agora());
    // tMed is added only when the service answers 107.
    if (cStat == 107) corpo += E("tMed", "1");
    return {Raiz("retConsStatServMDFe", corpo), cStat, motivo};
}

// The first failing check decides, in this order: schema 215, signature 297, CNPJ base 213, key
// 227, environment 252, duplicate 204, open manifest for the plate 611. Otherwise the result is
// 100, or 150 under AutorizadoForaPrazo. Only authorised manifests are written to
// estado_.Manifestos(); calling Gravar is left to the callers.
Autoridade::Avaliacao Autoridade::AvaliarManifesto(const std::string& mdfe, bool validarDocumento) {
    Avaliacao a;
    mdfe::TLeitor l;
    l.setArquivo(mdfe);
    l.rExtrai(1, "infMDFe");
    const std::string id = l.rAtributo("Id");
    // The Id has four characters before the key. An Id of four characters or fewer is kept whole
    // and then fails the key check.
    const std::string chave = id.size() > 4 ? id.substr(4) : id;
    l.rExtrai(2, "ide");
    const int cUF = Inteiro(l.rTexto("cUF"));
    const int tpAmb = AmbienteDe(l);
    const int tpEmit = Inteiro(l.rTexto("tpEmit"));
    const std::string mod = l.rTexto("mod"), serie = l.rTexto("serie"), nMDF = l.rTexto("nMDF");
    const std::string cMDF = l.rTexto("cMDF"), cDV = l.rTexto("cDV"), modal = l.rTexto("modal");
    const std::string dhEmi = l.rTexto("dhEmi"), tpEmis = l.rTexto("tpEmis");
    const std::string ufFim = l.rTexto("UFFim");
    l.rExtrai(2, "emit");
    const std::string cnpj = l.rCampoCNPJCPF();
    std::string placa;
    // A plate is read only when veicTracao exists. An empty plate skips the open-manifest check.
    if (!l.rExtrai(2, "veicTracao").empty()) placa = l.rTexto("placa");

    // The protocol of this manifest, authorised or refused.
    const auto protocolo = [&](int cStat, const std::string& motivo, const std::string& nProt,
                               const std::string& dh, const std::string& digVal) {
        // Fills `a`, builds protMDFe and returns a copy. An invalid key is sent as 44 zeros. The
        // Id attribute and nProt appear only when a protocol number is given, so rejections carry
        // neither.
        a.cStat = cStat;
        a.xMotivo = Motivo(motivo);
        std::string inf = E("tpAmb", std::to_string(opcoes_.tpAmb)) + E("verAplic", kVerAplic) +
                          E("chMDFe", mdfe::IsValidAccessKey(chave) ? chave : std::string(44, '0')) +
                          E("dhRecbto", dh);
        if (!nProt.empty()) inf += E("nProt", nProt);
        if (!digVal.empty()) inf += E("digVal", digVal);
        inf += E("cStat", std::to_string(cStat)) + E("xMotivo", a.xMotivo);
        const std::string idProt = nProt.empty() ? "" : " Id=\"MDFe" + nProt + "\"";
        a.protMDFe = "<protMDFe versao=\"3.00\"><infProt" + idProt + ">" + inf + "</infProt></protMDFe>";
        return a;
    };
    const std::string agora = Agora();

    // 1. Schemas: the document (when it came alone) and its modal part.
    std::string erro = validarDocumento ? ErroDeSchema(kDeclaracao + mdfe, "mdfe_v3.00.xsd") : "";
    // When validarDocumento is false (Recepcao, whose batch schema already covered the document),
    // only the modal part is validated.
    if (erro.empty()) {
        static const std::pair<const char*, const char*> kModais[] = {
            {"rodo", "mdfeModalRodoviario_v3.00.xsd"}, {"aereo", "mdfeModalAereo_v3.00.xsd"},
            {"aquav", "mdfeModalAquaviario_v3.00.xsd"}, {"ferrov", "mdfeModalFerroviario_v3.00.xsd"}};
        const std::string infModal = Elemento(mdfe, "infModal");
        // The modal is clamped to 1..4 before it serves as an index: "1" gives rodo, "0" or a
        // non-number gives rodo, and "9" gives ferrov.
        const auto& par = kModais[std::min(std::max(Inteiro(modal), 1), 4) - 1];
        const std::string parte = Elemento(infModal, par.first);
        // If infModal lacks that part, an empty element of the same name is validated, so the
        // schema reports the missing content instead of passing.
        erro = ErroDeSchema(DocumentoProprio(parte.empty() ? "<" + std::string(par.first) + "/>" : parte, par.first),
                            par.second);
    }
    if (!erro.empty()) return protocolo(215, erro, "", agora, "");

    // 2. Signature, and the signer's company against the issuer.
    const engine::ResultadoVerificacao assinatura =
        engine::VerificarAssinaturaXmlSec(mdfe, "Id", opcoes_.acClientes, "infMDFe");
    if (!assinatura.valida)
        return protocolo(297, "Rejeição: Assinatura difere do calculado", "", agora, "");
    const std::string cnpjSignatario = assinatura.signatario.Dados().CNPJ;
    // The base is compared only for a 14-character issuer document. An issuer with an 11-digit CPF
    // skips this check.
    if (cnpj.size() == 14 && Raiz8(cnpjSignatario) != Raiz8(cnpj))
        return protocolo(213, "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital", "",
                         agora, "");

    // 3. The key: its check digit and the fields it is made of.
    const std::string campos = Zeros(cUF, 2) + (dhEmi.size() >= 7 ? dhEmi.substr(2, 2) + dhEmi.substr(5, 2) : "") +
                               std::string(14 - std::min<std::size_t>(14, cnpj.size()), '0') + cnpj + mod +
                               Zeros(Inteiro(serie), 3) + Zeros(Inteiro(nMDF), 9) + tpEmis +
                               Zeros(Inteiro(cMDF), 8) + cDV;
    // The key is rebuilt from cUF(2), YYMM from dhEmi (characters 2–3 and 5–6), the issuer
    // document zero-padded to 14, mod, serie(3), nMDF(9), tpEmis, cMDF(8) and cDV. For example,
    // serie "1" becomes "001" and nMDF "45" becomes "000000045". A failed check digit or any
    // difference from the Id gives 227.
    if (!mdfe::IsValidAccessKey(chave) || chave != campos)
        return protocolo(227,
                         "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos "
                         "campos correspondentes",
                         "", agora, "");

    // 4. Environment.
    if (tpAmb != opcoes_.tpAmb) return protocolo(252, kMotivoAmbiente, "", agora, "");

    // 5. A key already authorised.
    auto& manifestos = estado_.Manifestos();
    // Any registered key is rejected as a duplicate, whatever its situation, and the reason quotes
    // its stored protocol and time.
    if (const auto it = manifestos.find(chave); it != manifestos.end())
        return protocolo(204,
                         "Rejeição: Duplicidade de MDF-e [nProt:" + it->second.nProt + "][dhAut:" +
                             it->second.dhRecbto + "]",
                         "", agora, "");

    // 6. Another open manifest for the same vehicle, kind of issuer and unloading state.
    if (!placa.empty()) {
        // Only manifests still Autorizado count, so cancelling or closing one frees the plate.
        // Plate, tpEmit and ufFim must all match.
        for (const auto& [outra, m] : manifestos) {
            if (m.situacao == Situacao::Autorizado && m.placa == placa && m.tpEmit == tpEmit && m.ufFim == ufFim) {
                return protocolo(611,
                                 "Rejeição: Existe MDF-e não encerrado para esta placa, tipo de emitente e "
                                 "UF descarregamento [chMDFe:" + outra + "][nProt:" + m.nProt + "]",
                                 "", agora, "");
            }
        }
    }

    // Authorised.
    const bool foraPrazo = opcoes_.falha == Falha::AutorizadoForaPrazo;
    // Only authorisation draws a protocol number, so rejections leave the "protocolo" counter
    // unchanged.
    const int cStat = foraPrazo ? 150 : 100;
    const std::string nProt = NovoProtocolo(cUF);
    // The reader is pointed back at the whole document to take DigestValue from SignedInfo as
    // digVal.
    l.setArquivo(mdfe);
    l.rExtrai(1, "SignedInfo");
    protocolo(cStat,
              foraPrazo ? "Autorizado o uso do MDF-e, autorização concedida fora de prazo"
                        : "Autorizado o uso do MDF-e",
              nProt, agora, l.rTexto("DigestValue"));
    // The record keeps the fields that the duplicate, plate, consultation and non-closed checks
    // read later. Its situation is left at the struct's default.
    ManifestoRegistrado r;
    r.cnpj = cnpj;
    r.tpEmit = tpEmit;
    r.placa = placa;
    r.ufFim = ufFim;
    r.cStat = cStat;
    r.nProt = nProt;
    r.dhRecbto = agora;
    r.protMDFe = a.protMDFe;
    manifestos[chave] = r;
    return a;
}

Atendimento Autoridade::Recepcao(const Pedido& p) {
    mdfe::TLeitor l;
    l.setArquivo(p.mensagem);
    l.rExtrai(1, "MDFe");
    l.rExtrai(2, "ide");
    // UF precedence: the manifest's cUF when positive, then the request's, then 43. It is read
    // before the schema check, so even a rejection names it.
    const int uf = Inteiro(l.rTexto("cUF")) > 0 ? Inteiro(l.rTexto("cUF")) : (p.cUF > 0 ? p.cUF : 43);
    const std::string motivoSchema = ErroDeSchema(p.mensagem, "enviMDFe_v3.00.xsd");
    if (!motivoSchema.empty())
        return {Raiz("retEnviMDFe", Cabecalho(opcoes_.tpAmb, uf, 215, motivoSchema, true)), 215, motivoSchema};

    const Avaliacao a = AvaliarManifesto(Elemento(p.mensagem, "MDFe"), false);
    // The receipt is UF(2), "1" and the "recibo" counter in 12 digits, the 15 characters
    // RetRecepcao expects. For example, uf 35 and counter 7 give "351000000000007".
    const std::string nRec = Zeros(uf, 2) + "1" + Zeros(estado_.Proximo("recibo"), 12);
    // The lot is stored whether the manifest was authorised or rejected, so RetRecepcao returns
    // either protocol. Gravar then persists the lot and any registered manifest.
    estado_.Lotes()[nRec] = {opcoes_.tpAmb, a.protMDFe};
    estado_.Gravar();
    const std::string motivo = "Lote recebido com sucesso";
    // The document only acknowledges the batch with 103, while the returned cStat and xMotivo are
    // already the manifest's own outcome.
    return {Raiz("retEnviMDFe", Cabecalho(opcoes_.tpAmb, uf, 103, motivo, true) + "<infRec>" + E("nRec", nRec) +
                                    E("dhRecbto", Agora()) + E("tMed", "1") + "</infRec>"),
            a.cStat, a.xMotivo};
}

Atendimento Autoridade::RecepcaoSinc(const Pedido& p) {
    std::string compactado, mdfe;
    // The message is base64 of gzip, with surrounding whitespace trimmed. A decoding failure and a
    // decompression exception both lead to 244.
    bool ok = engine::detail::DecodificarBase64(Aparar(p.mensagem), compactado);
    if (ok) {
        try {
            mdfe = engine::DescompactarGZip(compactado);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    const int uf = p.cUF > 0 ? p.cUF : 43;
    if (!ok) {
        const std::string motivo = "Rejeição: Falha na descompactação da área de dados";
        return {Raiz("retMDFe", Cabecalho(opcoes_.tpAmb, uf, 244, motivo, true)), 244, motivo};
    }
    // The declaration is dropped before the MDFe element is taken; AvaliarManifesto prefixes its
    // own declaration for validation.
    if (mdfe.starts_with("<?xml")) mdfe.erase(0, mdfe.find("?>") + 2);
    const Avaliacao a = AvaliarManifesto(Elemento(mdfe, "MDFe"), true);
    estado_.Gravar();
    // Both 100 and 150 appear in the document as 100 with the plain authorised text, followed by
    // the protocol; the Atendimento keeps 150. Rejections carry only their status and reason.
    const bool autorizado = a.cStat == 100 || a.cStat == 150;
    std::string corpo = Cabecalho(opcoes_.tpAmb, uf, autorizado ? 100 : a.cStat,
                                  autorizado ? "Autorizado o uso do MDF-e" : a.xMotivo, true);
    if (autorizado) corpo += a.protMDFe;
    return {Raiz("retMDFe", corpo), a.cStat, a.xMotivo};
}

Atendimento Autoridade::RetRecepcao(const Pedido& p) {
    mdfe::TLeitor l;
    l.setArquivo(p.mensagem);
    l.rExtrai(1, "consReciMDFe");
    std::string nRec = l.rTexto("nRec");
    // With a 15-character receipt, the UF is its first two digits.
    const int uf = nRec.size() == 15 ? Inteiro(nRec.substr(0, 2)) : (p.cUF > 0 ? p.cUF : 43);
    int cStat = 104;
    std::string motivo = ErroDeSchema(p.mensagem, "consReciMDFe_v3.00.xsd");
    // The lookup uses the receipt as read. It is replaced by zeros only afterwards, and only for
    // the echo.
    const auto lote = estado_.Lotes().find(nRec);
    if (!motivo.empty()) {
        cStat = 215;
    } else if (AmbienteDe(l) != opcoes_.tpAmb) {
        cStat = 252;
        motivo = kMotivoAmbiente;
    } else if (lote == estado_.Lotes().end()) {
        cStat = 106;
        motivo = "Rejeição: Lote não localizado";
    } else if (opcoes_.falha == Falha::Processando) {
        cStat = 105;
        motivo = "Lote em processamento";
    } else {
        motivo = "Lote processado";
    }
    if (nRec.size() != 15) nRec = std::string(15, '0');
    std::string corpo = E("tpAmb", std::to_string(opcoes_.tpAmb)) + E("verAplic", kVerAplic) + E("nRec", nRec) +
                        E("cStat", std::to_string(cStat)) + E("xMotivo", motivo) + E("cUF", Zeros(uf, 2));
    Atendimento a{{}, cStat, motivo};
    // On 104 the stored protocol is appended, and the Atendimento takes that protocol's cStat and
    // xMotivo (100, 150 or a rejection such as 611), while the document keeps 104.
    if (cStat == 104) {
        corpo += lote->second.protMDFe;
        mdfe::TLeitor prot;
        prot.setArquivo(lote->second.protMDFe);
        prot.rExtrai(1, "infProt");
        a.cStat = Inteiro(prot.rTexto("cStat"));
        a.xMotivo = prot.rTexto("xMotivo");
    }
    a.documento = Raiz("retConsReciMDFe", corpo);
    return a;
}

Atendimento Autoridade::Consulta(const Pedido& p) {
    mdfe::TLeitor l;
    l.setArquivo(p.mensagem);
    l.rExtrai(1, "consSitMDFe");
    const std::string chave = l.rTexto("chMDFe");
    // The UF comes from the key's first two digits when positive, otherwise from the request, then
    // 43.
    const int uf = chave.size() >= 2 && Inteiro(chave.substr(0, 2)) > 0 ? Inteiro(chave.substr(0, 2))
                                                                          : (p.cUF > 0 ? p.cUF : 43);
    int cStat = 0;
    std::string motivo = ErroDeSchema(p.mensagem, "consSitMDFe_v3.00.xsd");
    const auto& manifestos = estado_.Manifestos();
    const auto it = manifestos.find(chave);
    std::string extra;
    if (!motivo.empty()) {
        cStat = 215;
    } else if (AmbienteDe(l) != opcoes_.tpAmb) {
        cStat = 252;
        motivo = kMotivoAmbiente;
    } else if (!mdfe::IsValidAccessKey(chave)) {
        cStat = 236;
        motivo = "Rejeição: Chave de Acesso inválida";
    } else if (it == manifestos.end()) {
        cStat = 217;
        motivo = "Rejeição: MDF-e não consta na base de dados da SEFAZ";
    } else {
        const ManifestoRegistrado& m = it->second;
        // The situation decides: cancelled gives 101, closed gives 132, and otherwise the stored
        // 100 or 150 is returned.
        switch (m.situacao) {
        case Situacao::Cancelado:
            cStat = 101;
            motivo = "Cancelamento de MDF-e homologado";
            break;
        case Situacao::Encerrado:
            cStat = 132;
            motivo = "Encerramento de MDF-e homologado";
            break;
        default:
            cStat = m.cStat;
            motivo = m.cStat == 150 ? "Autorizado o uso do MDF-e, autorização concedida fora de prazo"
                                    : "Autorizado o uso do MDF-e";
        }
        // The stored protocol comes first, then each registered event in registration order, each
        // infEvento wrapped in procEventoMDFe and retEventoMDFe.
        extra = m.protMDFe;
        for (const auto& e : m.eventos) {
            extra += "<procEventoMDFe versao=\"3.00\"><retEventoMDFe versao=\"3.00\">" + e.infEvento +
                     "</retEventoMDFe></procEventoMDFe>";
        }
    }
    return {Raiz("retConsSitMDFe", Cabecalho(opcoes_.tpAmb, uf, cStat, motivo, false) + extra), cStat, motivo};
}

Atendimento Autoridade::Evento(const Pedido& p) {
    mdfe::TLeitor l;
    l.setArquivo(p.mensagem);
    l.rExtrai(1, "infEvento");
    const int cOrgao = Inteiro(l.rTexto("cOrgao"));
    const int tpAmb = AmbienteDe(l);
    const std::string autor = l.rCampoCNPJCPF();
    const std::string chave = l.rTexto("chMDFe");
    const std::string tpEvento = l.rTexto("tpEvento");
    const int nSeq = Inteiro(l.rTexto("nSeqEvento"));
    // The manifest's protocol and the description are read from the event detail, after the other
    // fields were read from infEvento.
    l.rExtrai(2, "detEvento");
    const std::string nProtManifesto = l.rTexto("nProt");
    const std::string descricao = l.rTexto("descEvento");

    // Optional elements are echoed only when their values fit the layout: a valid key, a
    // six-character tpEvento, a description of 1 to 60 characters, nSeq from 1 to 999. The Id,
    // dhRegEvento and nProt appear only on registration. A cOrgao of 0 becomes 43.
    const auto resposta = [&](int cStat, const std::string& motivo, const std::string& nProt) {
        const std::string idEvento = nProt.empty() ? "" : " Id=\"ID" + nProt + "\"";
        std::string inf = "<infEvento" + idEvento + ">" + E("tpAmb", std::to_string(opcoes_.tpAmb)) +
                          E("verAplic", kVerAplic) + E("cOrgao", Zeros(cOrgao > 0 ? cOrgao : 43, 2)) +
                          E("cStat", std::to_string(cStat)) + E("xMotivo", Motivo(motivo));
        if (mdfe::IsValidAccessKey(chave)) inf += E("chMDFe", chave);
        if (tpEvento.size() == 6) inf += E("tpEvento", tpEvento);
        if (!descricao.empty() && descricao.size() <= 60) inf += E("xEvento", descricao);
        if (nSeq > 0 && nSeq < 1000) inf += E("nSeqEvento", std::to_string(nSeq));
        if (!nProt.empty()) inf += E("dhRegEvento", Agora()) + E("nProt", nProt);
        inf += "</infEvento>";
        return Atendimento{Raiz("retEventoMDFe", inf), cStat, Motivo(motivo)};
    };

    // 1. Schemas: the event and its detail.
    std::string motivo = ErroDeSchema(p.mensagem, "eventoMDFe_v3.00.xsd");
    if (!motivo.empty()) return resposta(215, motivo, "");
    // Maps supported event codes to their detail elements. The schema file name follows the tag,
    // except evIncDFeMDFe, which is validated with the evInclusaoDFeMDFe file.
    static const std::pair<const char*, const char*> kDetalhes[] = {
        {"110111", "evCancMDFe"}, {"110112", "evEncMDFe"}, {"110114", "evIncCondutorMDFe"},
        {"110115", "evIncDFeMDFe"}, {"110116", "evPagtoOperMDFe"}};
    std::string detalhe, schemaDetalhe;
    for (const auto& [codigo, tag] : kDetalhes) {
        if (tpEvento == codigo) {
            detalhe = tag;
            schemaDetalhe = std::string(tag == std::string("evIncDFeMDFe") ? "evInclusaoDFeMDFe" : tag) +
                            "_v3.00.xsd";
        }
    }
    // An unsupported code gets 490, but only after the event itself passes its schema.
    if (detalhe.empty()) return resposta(490, "Rejeição: Tipo de evento não suportado", "");
    motivo = ErroDeSchema(DocumentoProprio(Elemento(p.mensagem, detalhe), detalhe), schemaDetalhe);
    if (!motivo.empty()) return resposta(215, motivo, "");

    // 2. Environment, signature and author.
    if (tpAmb != opcoes_.tpAmb) return resposta(252, kMotivoAmbiente, "");
    const engine::ResultadoVerificacao assinatura =
        engine::VerificarAssinaturaXmlSec(p.mensagem, "Id", opcoes_.acClientes, "infEvento");
    if (!assinatura.valida) return resposta(297, "Rejeição: Assinatura difere do calculado", "");
    // Unlike the manifest check, this comparison is not limited to 14-character authors.
    if (Raiz8(assinatura.signatario.Dados().CNPJ) != Raiz8(autor))
        return resposta(213, "Rejeição: CNPJ-Base do Autor difere do CNPJ-Base do Certificado Digital", "");
    if (!mdfe::IsValidAccessKey(chave)) return resposta(236, "Rejeição: Chave de Acesso inválida", "");
    // The author's base must equal the base of the CNPJ carried inside the key.
    if (Raiz8(mdfe::KeyCnpj(chave)) != Raiz8(autor))
        return resposta(574, "Rejeição: O autor do evento diverge do emissor do MDF-e", "");

    // 3. The manifest and its events.
    auto& manifestos = estado_.Manifestos();
    const auto it = manifestos.find(chave);
    if (it == manifestos.end()) return resposta(217, "Rejeição: MDF-e não consta na base de dados da SEFAZ", "");
    ManifestoRegistrado& m = it->second;
    // A repeated pair of tpEvento and nSeq is caught before the situation checks, so resending a
    // cancellation gives 631, not 218.
    for (const auto& e : m.eventos) {
        if (e.tpEvento == tpEvento && e.nSeqEvento == nSeq)
            return resposta(631, "Rejeição: Duplicidade de evento [nProt:" + e.nProt + "]", "");
    }
    if (m.situacao == Situacao::Cancelado)
        return resposta(218, "Rejeição: MDF-e já está cancelado na base de dados da SEFAZ", "");
    if (m.situacao == Situacao::Encerrado)
        return resposta(609, "Rejeição: MDF-e já está encerrado na base de dados da SEFAZ", "");
    // Every event but the driver inclusion names the authorisation protocol.
    if (tpEvento != "110114" && nProtManifesto != m.nProt)
        return resposta(222, "Rejeição: Protocolo de Autorização de Uso difere do cadastrado", "");

    // Registered.
    const std::string nProt = NovoProtocolo(chave.size() >= 2 ? Inteiro(chave.substr(0, 2)) : 43);
    // The reply is built first so that the stored infEvento and dhRegEvento are exactly what was
    // sent. Cancellation and closing then change the situation, which later events and non-closed
    // queries read.
    Atendimento r = resposta(135, "Evento registrado e vinculado a MDF-e", nProt);
    EventoRegistrado e;
    e.tpEvento = tpEvento;
    e.nSeqEvento = nSeq;
    e.nProt = nProt;
    mdfe::TLeitor lr;
    lr.setArquivo(r.documento);
    e.infEvento = Elemento(r.documento, "infEvento");
    lr.rExtrai(1, "infEvento");
    e.dhRegEvento = lr.rTexto("dhRegEvento");
    m.eventos.push_back(e);
    if (tpEvento == "110111") m.situacao = Situacao::Cancelado;
    if (tpEvento == "110112") m.situacao = Situacao::Encerrado;
    estado_.Gravar();
    return r;
}

Atendimento Autoridade::ConsNaoEnc(const Pedido& p) {
    mdfe::TLeitor l;
    l.setArquivo(p.mensagem);
    l.rExtrai(1, "consMDFeNaoEnc");
    const std::string documento = l.rCampoCNPJCPF();
    const int uf = p.cUF > 0 ? p.cUF : 43;
    std::string motivo = ErroDeSchema(p.mensagem, "consMDFeNaoEnc_v3.00.xsd");
    int cStat = 0;
    std::string lista;
    if (!motivo.empty()) {
        cStat = 215;
    } else if (AmbienteDe(l) != opcoes_.tpAmb) {
        cStat = 252;
        motivo = kMotivoAmbiente;
    } else {
        for (const auto& [chave, m] : estado_.Manifestos()) {
            // The consulting document must equal the stored issuer exactly, all digits, not just
            // the base. Cancelled and closed manifests are left out, and an empty list gives 112.
            if (m.cnpj == documento && m.situacao == Situacao::Autorizado)
                lista += "<infMDFe>" + E("chMDFe", chave) + E("nProt", m.nProt) + "</infMDFe>";
        }
        cStat = lista.empty() ? 112 : 111;
        motivo = lista.empty() ? "Consulta não encerrados não localizou MDF-e nessa situação"
                               : "Consulta não encerrados localizou MDF-e nessa situação";
    }
    return {Raiz("retConsMDFeNaoEnc", Cabecalho(opcoes_.tpAmb, uf, cStat, motivo, false) + lista), cStat, motivo};
}

} // namespace varmet::sefaz
