#pragma once

// Enumerations of the XML primitives and of the writer that carry no layout code.

namespace varmet::mdfe {

// Field kinds of the XML generator and reader.
enum class TpcnTipoCampo {
    tcStr,
    tcInt,
    tcDat,
    tcDatHor,
    tcEsp,
    tcDe2,
    tcDe3,
    tcDe4,
    tcDe6,
    tcDe8,
    tcDe10,
    tcHor,
    tcDatCFe,
    tcHorCFe,
    tcDatVcto,
    tcDatHorCFe,
    tcBoolStr,
    tcStrOrig,
    tcNumStr
};

// When the writer emits the signature block.
enum class TpcnTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };

} // namespace varmet::mdfe
