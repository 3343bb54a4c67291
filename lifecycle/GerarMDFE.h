#pragma once

// Building an MDF-e document from a stored manifest: the one place where the columns of table
// MDFE and its child tables become properties of the document.
//
//   dtm.MotorMDFe.Manifestos().Clear();          // the caller's business, as is configuring
//   lifecycle::GerarMDFE(dtm, numero, serie);     // TdtmMDFE.GerarMDFE
//   auto& m = dtm.MotorMDFe.Manifestos().Items(0); // generated XML and access key
//   m.Assinar(); m.Validar();

namespace varmet::data {
class TdtmMDFE;
}
namespace varmet::mdfe {
class TMDFe;
}

namespace varmet::lifecycle {

inline constexpr const char* kMsgMDFeNaoEncontrado =
    "MDF-e não encontrado na base de dados, por favor tente novamente!";
inline constexpr const char* kMsgUnidadeInvalida =
    "Erro, unidade de medida inválida para o MDF-e, permitido somente KG ou TON";

// TdtmMDFE.GerarMDFE: reopens the reading sets on manifest vID of series vID_SERIE of the current
// company, adds one manifest to the engine's collection, fills it and generates its XML through
// the collection. Expects the engine configured and its collection cleared.
// Fails with kMsgMDFeNaoEncontrado (nothing added) or kMsgUnidadeInvalida (the half-built
// manifest stays in the collection); database and engine errors pass through unchanged.
void GerarMDFE(data::TdtmMDFE& dtm, int vID, int vID_SERIE);

// The filling part of GerarMDFE: every group of the document from the reading sets, which must
// be open on one manifest (qryMDFE and its children, qryEMPRESA, qryCERTIFICADO_CONFIG).
// Fails with kMsgUnidadeInvalida.
void PreencherMDFe(data::TdtmMDFE& dtm, mdfe::TMDFe& mdfe);

} // namespace varmet::lifecycle
