/*
 * Fills a TMDFe in place with one fixed road manifest: the emitter, one tractor vehicle with one
 * driver, one loading municipality and 100 unloading entries of 100 CT-e each, with the totals set
 * to match. Benchmarks that include it all start from the same object model, built the same way
 * each time.
 */
#pragma once

// A large road manifest shared by the benchmarks: 10,000 CT-e across 100 unloading
// municipalities, each CT-e with a transport unit.

#include "mdfe/ChaveAcesso.h"
#include "mdfe/MDFe.h"

namespace varmet::bench {

using namespace varmet::mdfe;

inline void PreencherManifesto10000CTe(TMDFe& m) {
    m.infMDFe.versao = 3.0;
    auto& ide = m.Ide;
    ide.cUF = 35;
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ide.modelo = "58";
    ide.serie = 1;
    ide.nMDF = 1;
    ide.cMDF = 24681357;
    ide.dhEmi = DateTime::fromParts(2024, 5, 17, 10, 30);
    ide.verProc = "Varmet";
    ide.UFIni = "SP";
    ide.UFFim = "RJ";
    auto& c = ide.infMunCarrega.New();
    c.cMunCarrega = 3550308;
    c.xMunCarrega = "SAO PAULO";
    m.emit.CNPJCPF = "11222333000181";
    m.emit.IE = "123456789012";
    m.emit.xNome = "TRANSPORTES EXEMPLO LTDA";
    m.emit.enderEmit.xLgr = "RUA DAS FLORES";
    m.emit.enderEmit.nro = "100";
    m.emit.enderEmit.xBairro = "CENTRO";
    m.emit.enderEmit.cMun = 3550308;
    m.emit.enderEmit.xMun = "SAO PAULO";
    m.emit.enderEmit.UF = "SP";
    m.rodo.infANTT.RNTRC = "12345678";
    m.rodo.veicTracao.placa = "ABC1D23";
    m.rodo.veicTracao.tara = 8000;
    m.rodo.veicTracao.UF = "SP";
    m.rodo.veicTracao.tpRod = TpcteTipoRodado::trTruck;
    m.rodo.veicTracao.tpCar = TpcteTipoCarroceria::tcFechada;
    auto& cond = m.rodo.veicTracao.condutor.New();
    cond.xNome = "MOTORISTA";
    cond.CPF = "52998224725";
    // All 100 unloading entries carry the same municipality code and name; only their CT-e differ.
    for (int mun = 0; mun < 100; ++mun) {
        auto& d = m.infDoc.infMunDescarga.New();
        d.cMunDescarga = 3304557;
        d.xMunDescarga = "RIO DE JANEIRO";
        for (int i = 0; i < 100; ++i) {
            // numero runs from 1 (mun 0, i 0) to 10000 (mun 99, i 99), so each CT-e gets its own
            // number, and its own code as 10000000 + numero, in its key.
            const int numero = mun * 100 + i + 1;
            auto& cte = d.infCTe.New();
            cte.chCTe = BuildAccessKey(35, "11222333000181", "57", 1, numero, 1,
                                       10000000 + numero, DateTime::fromParts(2024, 5, 10));
            auto& u = cte.infUnidTransp.New();
            u.tpUnidTransp = TpcnUnidTransp::utRodoTracao;
            u.idUnidTransp = "ABC1D23";
        }
    }
    // The totals are written by hand, not counted: qCTe 10000 holds only while both loops stay at
    // 100 by 100.
    m.tot.qCTe = 10000;
    m.tot.vCarga = Decimal(1500000);
    m.tot.cUnid = TUnidMed::uKG;
    m.tot.qCarga = Decimal(25000);
}

} // namespace varmet::bench
