#include "TelaMDFETeste.h"

#include "config/DialogosRoteiro.h"
#include "mdfe/ChaveAcesso.h"
#include "screens/mdfe/FrmMDFEcadastro.h"
#include "screens/mdfe/FrmMDFEdocumentosCADASTRO.h"
#include "screens/mdfe/FrmMDFEreboqueCADASTRO.h"
#include "screens/mdfe/FrmMDFEsegurosCADASTRO.h"
#include "screens/mdfe/FrmMDFEvalepedagioCADASTRO.h"
#include "tests/lifecycle/BancoManifestos.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace varmet;
using namespace varmet::testing;
using data::DataSet;
using data::DataSetState;
using namespace varmet::screens;

namespace {

struct Sub {
    BancoManifestos b;
    config::DialogosRoteiro dialogos;
    data::TdtmMDFE& d = b.dtm();
    Sub() {
        b.novo();
        b.descarga(4205407, "SC");
    }
    std::string mensagem() const {
        return dialogos.ultimo() ? dialogos.ultimo()->texto : std::string("<nenhuma>");
    }
};

// A CT-e confirmed with its key alone is stored as not re-delivered, under the current
// unloading municipality; "Retornar" on a new CT-e without units discards it.
TEST(TfrmMDFEcteCADASTRO, NewDocumentConfirmedOrDiscarded) {
    Sub s;
    AoAbrir<TfrmMDFEdocumentoCADASTRO>([&](TfrmMDFEdocumentoCADASTRO& f) {
        EXPECT_EQ(f.windowTitle(), "Conhecimento de Transporte Eletrônico - CT-e - Inclusão");
        EXPECT_EQ(f.btnCancelar->text(), "Retornar");
        EXPECT_EQ(f.edtMunicipio->text(), "Florianópolis");
        EXPECT_TRUE(f.btnConfirmar->isEnabled());
        f.edtID_CHAVE->setText(QString::fromStdString(ChaveDocumento("57", 1)));
        f.btnConfirmar->click();
        EXPECT_FALSE(f.isVisible()) << s.mensagem();
    });
    TfrmMDFEcteCADASTRO::Novo(s.d, &s.dialogos);
    ASSERT_EQ(s.d.tabMDFE_CTE.recordCount(), 1);
    EXPECT_EQ(s.d.tabMDFE_CTE.field("ID_IND_REENTREGA").asString(), "N");
    EXPECT_EQ(s.d.tabMDFE_CTE.field("ID_CIDADES_IBGE").asInteger(), 4205407);
    EXPECT_EQ(s.d.tabMDFE_CTE.state(), DataSetState::Browse);

    AoAbrir<TfrmMDFEdocumentoCADASTRO>([&](TfrmMDFEdocumentoCADASTRO& f) {
        f.edtID_CHAVE->setText(QString::fromStdString(ChaveDocumento("57", 2)));
        f.chkID_IND_REENTREGA->setChecked(true);
        f.btnCancelar->click();
    });
    TfrmMDFEcteCADASTRO::Novo(s.d, &s.dialogos);
    EXPECT_EQ(s.d.tabMDFE_CTE.recordCount(), 1);
}

// The key box takes only a key's characters, 44 of them (letters only where an alphanumeric
// CNPJ has them); a key that is not a valid key of a CT-e is refused at "Confirmar" with its
// reason and the form stays open.
TEST(TfrmMDFEcteCADASTRO, KeyBoxTakesOnlyAValidKeyOfTheModel) {
    Sub s;
    const std::string valida = ChaveDocumento("57", 8);
    std::string outroDigito = valida;
    outroDigito[43] = valida[43] == '0' ? '1' : '0';
    const std::string alfanumerica = mdfe::BuildAccessKey(
        42, "12ABC34501DE35", "57", 1, 9, 1, 10000009, mdfe::DateTime::fromParts(2025, 3, 1));
    AoAbrir<TfrmMDFEdocumentoCADASTRO>([&](TfrmMDFEdocumentoCADASTRO& f) {
        QLineEdit& chave = *f.edtID_CHAVE;
        QTest::keyClicks(&chave, "CHAVE-ERRADA abc");
        EXPECT_EQ(chave.text(), "");
        // Pasted in groups of four: the blanks go, nothing is taken past 44 characters.
        QTest::keyClicks(&chave, QString::fromStdString(mdfe::FormatAccessKey(valida) + " 99"));
        EXPECT_EQ(chave.text().toStdString(), valida);

        struct Recusada {
            std::string chave;
            std::string motivo;
        };
        for (const Recusada& r :
             {Recusada{valida.substr(0, 43), "informe os 44 números da chave"},
              Recusada{outroDigito, "Dígito verificador inválido"},
              Recusada{ChaveDocumento("55", 8), "a chave é do modelo 55, não do modelo 57."}}) {
            SCOPED_TRACE(r.chave);
            chave.clear();
            QTest::keyClicks(&chave, QString::fromStdString(r.chave));
            f.btnConfirmar->click();
            EXPECT_TRUE(f.isVisible());
            EXPECT_NE(s.mensagem().find("\r\nChave de acesso inválida (CT-e): "), std::string::npos)
                << s.mensagem();
            EXPECT_NE(s.mensagem().find(r.motivo), std::string::npos) << s.mensagem();
            EXPECT_EQ(s.d.tabMDFE_CTE.state(), DataSetState::Insert);
        }
        chave.clear();
        QTest::keyClicks(&chave, QString::fromStdString(alfanumerica).toLower());
        EXPECT_EQ(chave.text().toStdString(), alfanumerica);
        f.btnConfirmar->click();
        EXPECT_FALSE(f.isVisible()) << s.mensagem();
    });
    TfrmMDFEcteCADASTRO::Novo(s.d, &s.dialogos);
    ASSERT_EQ(s.d.tabMDFE_CTE.recordCount(), 1);
    EXPECT_EQ(s.d.tabMDFE_CTE.field("ID_CHAVE").asString(), alfanumerica);

    // Escape after a refused key undoes only this form's row, not the entry screen's work.
    AoAbrir<TfrmMDFEdocumentoCADASTRO>([&](TfrmMDFEdocumentoCADASTRO& f) {
        QTest::keyClicks(f.edtID_CHAVE, QString::fromStdString(outroDigito));
        f.btnConfirmar->click();
        EXPECT_TRUE(f.isVisible());
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    TfrmMDFEcteCADASTRO::Novo(s.d, &s.dialogos);
    EXPECT_EQ(s.d.tabMDFE_CTE.state(), DataSetState::Browse);
    data::DataSet q(s.b.cnx());
    q.setSql("SELECT COUNT(*) FROM MDFE_CTE");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1); // the stored CT-e is still pending, not rolled back
}

// Adding a transport unit stores the new CT-e first; its key and "Confirmar" are then locked,
// and "Retornar" keeps it. A blank seal is not added; the cargo unit's Alterar opens locked.
TEST(TfrmMDFEcteCADASTRO, UnitsStoreTheDocumentFirstAndLockIt) {
    Sub s;
    AoAbrir<TfrmMDFEdocumentoCADASTRO>([&](TfrmMDFEdocumentoCADASTRO& f) {
        f.edtID_CHAVE->setText(QString::fromStdString(ChaveDocumento("57", 3)));
        AoAbrir<TfrmMDFEunidTransporteCADASTRO>([&](TfrmMDFEunidTransporteCADASTRO& u) {
            EXPECT_EQ(s.d.tabMDFE_CTE.state(), DataSetState::Browse); // stored first
            EXPECT_TRUE(u.btnConfirmar->isEnabled());
            u.edtID_IDENTIFICACAO->setText("ABC1D23");
            Escolher(*u.cbxID_TIPO, 1);
            u.lstLacres.btnIncluir->click(); // blank seal: nothing, focus on the box
            EXPECT_TRUE(s.d.tabMDFE_CTE_UNIDTRANS_LACRE.isEmpty());
            u.lstLacres.edtLacre->setText("L-1");
            u.lstLacres.btnIncluir->click();
            EXPECT_EQ(s.d.tabMDFE_CTE_UNIDTRANS_LACRE.recordCount(), 1) << s.mensagem();
            EXPECT_EQ(u.lstLacres.edtLacre->text(), "");
            EXPECT_TRUE(u.lstLacres.btnExcluir->isEnabled());
            AoAbrir<TfrmMDFEunidCargaCADASTRO>([&](TfrmMDFEunidCargaCADASTRO& c) {
                EXPECT_EQ(c.windowTitle(), "Unidades de Carga - Inclusão");
                c.edtID_IDENTIFICADOR->setText("CONT-1"); // capitals and digits kept
                Escolher(*c.cbxID_TIPO, 0);
                c.btnConfirmar->click();
                EXPECT_FALSE(c.isVisible()) << s.mensagem();
            });
            u.lstCargTrans.btnIncluir->click();
            EXPECT_EQ(s.d.tabMDFE_CTE_CARGTRANS.recordCount(), 1);
            EXPECT_FALSE(u.btnConfirmar->isEnabled());
            EXPECT_FALSE(u.edtID_IDENTIFICACAO->isEnabled());
            AoAbrir<TfrmMDFEunidCargaCADASTRO>([&](TfrmMDFEunidCargaCADASTRO& c) {
                EXPECT_FALSE(c.btnConfirmar->isEnabled());
                EXPECT_FALSE(c.edtID_IDENTIFICADOR->isEnabled());
                EXPECT_EQ(c.edtID_IDENTIFICADOR->text(), "CONT1");
                c.btnCancelar->click();
            });
            u.lstCargTrans.btnAlterar->click();
            u.btnCancelar->click(); // the unit was stored with its children
        });
        f.lstUnidTrans.btnIncluir->click();
        EXPECT_FALSE(f.btnConfirmar->isEnabled());
        EXPECT_FALSE(f.edtID_CHAVE->isEnabled());
        f.btnCancelar->click();
    });
    TfrmMDFEcteCADASTRO::Novo(s.d, &s.dialogos);
    EXPECT_EQ(s.d.tabMDFE_CTE.recordCount(), 1);
    EXPECT_EQ(s.d.tabMDFE_CTE_UNIDTRANS.recordCount(), 1);
    EXPECT_EQ(s.d.tabMDFE_CTE_UNIDTRANS.field("ID_TIPO").asInteger(), 1);
    EXPECT_EQ(s.d.tabMDFE_CTE_CARGTRANS_LACRE.recordCount(), 0);
}

// An NF-e takes the unloading municipality shown; its transport unit keeps "Confirmar" and
// locks its identification once it has a seal.
TEST(TfrmMDFEnfeCADASTRO, DocumentAndUnitRules) {
    Sub s;
    AoAbrir<TfrmMDFEdocumentoCADASTRO>([&](TfrmMDFEdocumentoCADASTRO& f) {
        EXPECT_EQ(f.windowTitle(), "Nota Fiscal Eletrônica - NF-e - Inclusão");
        f.edtID_CHAVE->setText(QString::fromStdString(ChaveDocumento("55", 4)));
        AoAbrir<TfrmMDFEunidTransporteCADASTRO>([&](TfrmMDFEunidTransporteCADASTRO& u) {
            u.edtID_IDENTIFICACAO->setText("ABC1D23");
            Escolher(*u.cbxID_TIPO, 0);
            EXPECT_TRUE(u.edtID_IDENTIFICACAO->isEnabled());
            u.lstLacres.edtLacre->setText("N-1");
            u.lstLacres.btnIncluir->click();
            EXPECT_EQ(s.d.tabMDFE_NFE_UNIDTRANS_LACRE.recordCount(), 1) << s.mensagem();
            EXPECT_FALSE(u.edtID_IDENTIFICACAO->isEnabled());
            EXPECT_TRUE(u.btnConfirmar->isEnabled());
            u.btnConfirmar->click();
            EXPECT_FALSE(u.isVisible()) << s.mensagem();
        });
        f.lstUnidTrans.btnIncluir->click();
        EXPECT_FALSE(f.btnConfirmar->isEnabled());
        f.btnCancelar->click();
    });
    TfrmMDFEnfeCADASTRO::Novo(s.d, &s.dialogos);
    ASSERT_EQ(s.d.tabMDFE_NFE.recordCount(), 1);
    EXPECT_EQ(s.d.tabMDFE_NFE.field("ID_CIDADES_IBGE").asInteger(), 4205407);
    AoAbrir<TfrmMDFEunidTransporteCADASTRO>([&](TfrmMDFEunidTransporteCADASTRO& u) {
        EXPECT_FALSE(u.btnConfirmar->isEnabled());
        EXPECT_FALSE(u.edtID_IDENTIFICACAO->isEnabled());
        u.btnCancelar->click();
    });
    TfrmMDFEunidTransporteCADASTRO::Alterar(FamiliaNFe(s.d), &s.dialogos);
}

// An NF-e transport unit takes several seals, as a CT-e one does, and cargo units identified by
// a container code; identifications keep capitals and digits only.
TEST(TfrmMDFEnfeCADASTRO, UnitTakesSeveralSealsAndContainerCodes) {
    Sub s;
    AoAbrir<TfrmMDFEdocumentoCADASTRO>([&](TfrmMDFEdocumentoCADASTRO& f) {
        f.edtID_CHAVE->setText(QString::fromStdString(ChaveDocumento("55", 5)));
        AoAbrir<TfrmMDFEunidTransporteCADASTRO>([&](TfrmMDFEunidTransporteCADASTRO& u) {
            QTest::keyClicks(u.edtID_IDENTIFICACAO, "abc-1d23");
            EXPECT_EQ(u.edtID_IDENTIFICACAO->text(), "ABC1D23");
            Escolher(*u.cbxID_TIPO, 1);
            for (const char* lacre : {"N-1", "N-2"}) {
                u.lstLacres.edtLacre->setText(lacre);
                u.lstLacres.btnIncluir->click();
            }
            EXPECT_EQ(s.d.tabMDFE_NFE_UNIDTRANS_LACRE.recordCount(), 2) << s.mensagem();
            AoAbrir<TfrmMDFEunidCargaCADASTRO>([&](TfrmMDFEunidCargaCADASTRO& c) {
                QTest::keyClicks(c.edtID_IDENTIFICADOR, "abcu 123456-7");
                EXPECT_EQ(c.edtID_IDENTIFICADOR->text(), "ABCU1234567");
                Escolher(*c.cbxID_TIPO, 0);
                c.lstLacres.edtLacre->setText("C-1");
                c.lstLacres.btnIncluir->click();
                c.btnCancelar->click(); // stored with its seal
            });
            u.lstCargTrans.btnIncluir->click();
            u.btnConfirmar->click();
            EXPECT_FALSE(u.isVisible()) << s.mensagem();
        });
        f.lstUnidTrans.btnIncluir->click();
        f.btnCancelar->click();
    });
    TfrmMDFEnfeCADASTRO::Novo(s.d, &s.dialogos);
    s.b.gravar();
    DataSet& l = s.d.tabMDFE_NFE_CARGTRANS_LACRE;
    ASSERT_EQ(l.recordCount(), 1);
    EXPECT_EQ(l.field("ID_IDENTIFICADOR").asString(), "ABCU1234567");
    EXPECT_EQ(l.field("ID_LACRE").asString(), "C-1");
}

// The boxes of the insurance and trailer forms hold what the layout takes: an insurer's name of
// 30 characters, an endorsement of 40, a plate of 7 capitals and digits.
TEST(TfrmMDFEsubforms, BoxesHoldWhatTheLayoutTakes) {
    Sub s;
    AoAbrir<TfrmMDFEsegurosCADASTRO>([&](TfrmMDFEsegurosCADASTRO& f) {
        QTest::keyClicks(f.edtNOME, QString(35, 'n'));
        EXPECT_EQ(f.edtNOME->text(), QString(30, 'N'));
        QTest::keyClicks(f.edtAverbacao, QString(45, '7'));
        EXPECT_EQ(f.edtAverbacao->text(), QString(40, '7'));
        EXPECT_EQ(f.edtAPOLICE->maxLength(), 20);
        f.btnCancelar->click();
    });
    TfrmMDFEsegurosCADASTRO::Novo(s.d, &s.dialogos);
    AoAbrir<TfrmMDFEreboqueCADASTRO>([&](TfrmMDFEreboqueCADASTRO& f) {
        QTest::keyClicks(f.edtPLACA, "abc-1d234");
        EXPECT_EQ(f.edtPLACA->text(), "ABC1D23");
        EXPECT_EQ(f.edtRENAVAN->maxLength(), 11);
        f.btnCancelar->click();
    });
    TfrmMDFEreboqueCADASTRO::Novo(s.d, &s.dialogos);
    EXPECT_TRUE(s.d.tabMDFE_SEGUROS.isEmpty());
    EXPECT_TRUE(s.d.tabMDFE_REBOQUE.isEmpty());
}

// Declining the toll voucher's question keeps it unposted with the form open; accepting posts.
TEST(TfrmMDFEvalepedagioCADASTRO, AsksBeforePosting) {
    Sub s;
    AoAbrir<TfrmMDFEvalepedagioCADASTRO>([&](TfrmMDFEvalepedagioCADASTRO& f) {
        f.edtCNPJFORN->setText("23259427000104");
        EXPECT_EQ(f.edtCNPJFORN->text(), "23.259.427/0001-04");
        f.edtNCOMPRA->setText("77");
        Digitar(*f.edtVALOR, "12,5");
        s.dialogos.responder(false);
        f.btnConfirmar->click();
        EXPECT_EQ(s.dialogos.ultimo()->texto, "Confirma inclusão do registro ?\r\n\r\n");
        EXPECT_EQ(s.dialogos.ultimo()->titulo, "Confirmação!");
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(s.d.tabMDFE_VALEPEDAGIO.state(), DataSetState::Insert);
        s.dialogos.responder(true);
        f.btnConfirmar->click();
        EXPECT_FALSE(f.isVisible());
    });
    TfrmMDFEvalepedagioCADASTRO::Novo(s.d, &s.dialogos);
    EXPECT_EQ(s.d.tabMDFE_VALEPEDAGIO.state(), DataSetState::Browse);
    EXPECT_EQ(s.d.tabMDFE_VALEPEDAGIO.field("VALOR").asDecimal().toString(2), "12.50");
}

// Trailers keep their body type in ID_TIPO_RODADO and are not limited to three; a missing
// required column keeps the form open with the wrapped message.
TEST(TfrmMDFEreboqueCADASTRO, StoresBodyTypeAndAnyNumberOfTrailers) {
    Sub s;
    for (int i = 0; i < 4; ++i) {
        AoAbrir<TfrmMDFEreboqueCADASTRO>([&](TfrmMDFEreboqueCADASTRO& f) {
            EXPECT_EQ(f.windowTitle(), "Reboque - Inclusão");
            f.edtPLACA->setText(QString("REB%1A23").arg(i));
            Escolher(*f.cbxID_TIPO_RODADO, 5);
            if (i == 0) {
                f.btnConfirmar->click(); // UF missing
                EXPECT_EQ(
                    s.mensagem().rfind(
                        "Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n", 0),
                    0u);
                EXPECT_TRUE(f.isVisible());
            }
            EscolherTexto(*f.cbxUF, "MG");
            f.btnConfirmar->click();
            EXPECT_FALSE(f.isVisible()) << s.mensagem();
        });
        TfrmMDFEreboqueCADASTRO::Novo(s.d, &s.dialogos);
    }
    EXPECT_EQ(s.d.tabMDFE_REBOQUE.recordCount(), 4);
    EXPECT_EQ(s.d.tabMDFE_REBOQUE.field("ID_TIPO_RODADO").asInteger(), 5);
}

// An endorsement added to a new policy stores the policy first; the policy is saved again.
TEST(TfrmMDFEsegurosCADASTRO, EndorsementStoresThePolicyFirst) {
    Sub s;
    AoAbrir<TfrmMDFEsegurosCADASTRO>([&](TfrmMDFEsegurosCADASTRO& f) {
        f.edtNOME->setText("SEGURADORA X");
        f.edtAPOLICE->setText("AP-1");
        f.edtCNPJ->setText("23259427000104");
        Escolher(*f.cbxID_RESPONSAVEL, 1);
        EXPECT_FALSE(f.btnAverbacaoExcluir->isEnabled());
        f.edtAverbacao->setText("AV-1");
        f.btnAverbacaoIncluir->click();
        EXPECT_EQ(s.d.tabMDFE_SEGUROS_AVERBACAO.recordCount(), 1) << s.mensagem();
        EXPECT_EQ(s.d.tabMDFE_SEGUROS.state(), DataSetState::Edit);
        EXPECT_TRUE(f.btnAverbacaoExcluir->isEnabled());
        f.btnConfirmar->click();
        EXPECT_FALSE(f.isVisible()) << s.mensagem();
    });
    TfrmMDFEsegurosCADASTRO::Novo(s.d, &s.dialogos);
    EXPECT_EQ(s.d.tabMDFE_SEGUROS.state(), DataSetState::Browse);
    EXPECT_EQ(s.d.tabMDFE_SEGUROS.field("CNPJ").asString(), "23.259.427/0001-04"); // as shown
    EXPECT_EQ(s.d.tabMDFE_SEGUROS.field("ID_RESPONSAVEL").asInteger(), 0);
    EXPECT_EQ(s.d.tabMDFE_SEGUROS_AVERBACAO.field("NAVER").asString(), "AV-1");
}

} // namespace
